#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace ostrune {

class CommonCard;

// A card-shaped row that leads somewhere: its label and a trailing icon, a forward arrow unless
// another is given.
class MoreActionButton final : public QWidget {
    Q_OBJECT
public:
    MoreActionButton(std::function<void()> onPressed, const QString& label,
                     std::optional<QString> trailingIcon = std::nullopt, QWidget* parent = nullptr);

    CommonCard* card() const { return _card; }
    QLabel* label() const { return _label; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();

    CommonCard* _card;
    QLabel* _label;
};

}  // namespace ostrune
