#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace ostrune {

// The bar at the top of a page, 56 high: a leading control, the title (plain text) and the
// actions at the end, on the surface colour.
class AppBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit AppBar(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // Replaces the leading control; the bar owns it. nullptr leaves the place empty.
    void setLeading(QWidget* leading);
    // Replaces the actions; the bar owns them.
    void setActions(const QList<QWidget*>& actions);
    void setCenterTitle(bool centre);
    QLabel* titleLabel() const { return _title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QHBoxLayout* _row;
    QWidget* _leading = nullptr;
    QLabel* _title;
    QHBoxLayout* _actions;
    QColor _titleColour;
};

}  // namespace ostrune
