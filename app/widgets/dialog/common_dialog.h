#pragma once

#include <QList>
#include <QMargins>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <optional>

class QBoxLayout;
class QLabel;
class QScrollArea;

namespace ostrune {

namespace rx {
class Container;
}

// The frame of every dialog: a title, the content in a vertical scroll box that follows the
// size of the main view, and a row of actions.
class CommonDialog final : public QWidget {
    Q_OBJECT
public:
    // contentPadding: around the content box; none gives the dialogs' standard (24 at the sides
    // and below).
    CommonDialog(rx::Container& container, const QString& title, QWidget* content,
                 QList<QWidget*> actions = {}, std::optional<QMargins> contentPadding = {},
                 QWidget* parent = nullptr);

    // The box's width (the view's width less 40, held to 0..300) and the most height it takes
    // (the smaller of the view's height less 40 and 500).
    static int boxWidth(QSizeF viewSize);
    static int boxMaxHeight(QSizeF viewSize);

    // Puts an action at the left end of the action row, before the space.
    void addLeadingAction(QWidget* action);

    QScrollArea* contentBox() const { return _box; }
    QWidget* content() const { return _content; }
    QLabel* titleLabel() const { return _title; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyViewSize(QSizeF viewSize);
    void fitBox();
    void applyTheme();

    QLabel* _title;
    QScrollArea* _box;
    QWidget* _content;
    QBoxLayout* _actionRow = nullptr;
    QSizeF _viewSize;
    bool _listening = false;
};

}  // namespace ostrune
