#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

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
    // Shows widget in the title's place (a search input); the caller keeps it. nullptr brings
    // the title text back.
    void setTitleWidget(QWidget* widget);
    // Replaces the actions; the bar owns them.
    void setActions(const QList<QWidget*>& actions);
    void setCenterTitle(bool centre);
    // A lower bar (a sheet's header); 56 unless set.
    void setBarHeight(int height);
    int barHeight() const { return _height; }
    // None: the scheme's surface. Transparent lets what is under the bar show.
    void setBackgroundColor(std::optional<QColor> colour);
    QColor backgroundColor() const;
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
    QPointer<QWidget> _titleWidget;
    QHBoxLayout* _actions;
    QColor _titleColour;
    std::optional<QColor> _background;
    int _height = kHeight;
};

}  // namespace ostrune
