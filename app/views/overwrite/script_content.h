#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace ostrune {

class CommonCard;
class MoreActionButton;
class RadioButton;

namespace rx {
class Container;
}

// The script overwrite of a profile: which script of the library rewrites it, or none.
class ScriptContent final : public QWidget {
    Q_OBJECT
public:
    explicit ScriptContent(qint64 profileId, QWidget* parent = nullptr);

    // The card and radio of each script, in library order.
    const QList<QPointer<CommonCard>>& cards() const { return _cards; }
    const QList<QPointer<RadioButton>>& radios() const { return _radios; }
    MoreActionButton* configureButton() const { return _configure; }

    // Chooses the script, or clears the choice when it was that script.
    void _handleChange(qint64 scriptId);

private:
    void rebuild();

    rx::Container& _container;
    qint64 _profileId;
    QVBoxLayout* _rows;
    QList<QPointer<CommonCard>> _cards;
    QList<QPointer<RadioButton>> _radios;
    MoreActionButton* _configure;
};

}  // namespace ostrune
