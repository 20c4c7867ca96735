#pragma once

#include <QWidget>

class QLabel;

namespace ostrune {

// What a list screen shows when it has nothing to list: an illustration above a short label,
// a quarter of the way from the centre towards the top.
class NullStatus final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of illustration.
    NullStatus(const QString& label, QWidget* illustration, QWidget* parent = nullptr);

    QLabel* label() const { return _label; }
    QWidget* illustration() const { return _illustration; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();
    void place();

    QWidget* _column;
    QWidget* _illustration;
    QLabel* _label;
};

}  // namespace ostrune
