#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "enum/enum.h"

class QLabel;
class QVBoxLayout;

namespace ostrune {

class CommonCard;
class CommonScaffoldState;

namespace rx {
class Container;
}

// How one profile is changed before it reaches the core: the three kinds as cards, the chosen
// kind's description and its editor. Closing the page applies the current profile again.
class OverwriteView final : public QWidget {
    Q_OBJECT
public:
    explicit OverwriteView(qint64 profileId, QWidget* parent = nullptr);
    ~OverwriteView() override;

    qint64 profileId() const { return _profileId; }
    CommonScaffoldState* scaffold() const { return _scaffold; }
    // The kind cards: standard, script, custom.
    const QList<CommonCard*>& kindCards() const { return _cards; }
    QLabel* description() const { return _description; }
    // The editor of the chosen kind.
    QWidget* content() const { return _content; }
    OverwriteType shownType() const { return _shownType; }

    void _handleChangeType(OverwriteType type);
    void _handlePreview();

private:
    void rebuild();
    bool handleBack() const;

    rx::Container& _container;
    qint64 _profileId;
    CommonScaffoldState* _scaffold;
    QList<CommonCard*> _cards;
    QLabel* _description;
    QVBoxLayout* _contentSlot;
    QPointer<QWidget> _content;
    OverwriteType _shownType = OverwriteType::standard;
    bool _built = false;
};

}  // namespace ostrune
