#pragma once

#include <QWidget>
#include <functional>

namespace ostrune {

class FloatingActionButton;

// Reads whether the page scaffold shows its floating button extended; none, or no scaffold
// around, counts as extended.
bool floatingActionButtonExtended(const QWidget* widget);

// The page's floating button: an icon and a label that folds away while the page scaffold
// collapses the button.
class CommonFloatingActionButton final : public QWidget {
    Q_OBJECT
public:
    CommonFloatingActionButton(std::function<void()> onPressed, const QString& iconName,
                               const QString& label, QWidget* parent = nullptr);

    FloatingActionButton* button() const { return _button; }
    bool isExtended() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void follow();

    FloatingActionButton* _button;
};

}  // namespace ostrune
