#pragma once

// The page view of the home shell: one main page at a time, following the current page label.

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "models/navigation_item.h"

namespace ostrune {

class AnimationController;

// Shows the page of one position of the current items. Only the page in view is built, plus
// the pages whose KeepScope asks to be kept; a page that is not kept goes when it leaves. In
// the wide views every page sits on a navigator of its own, so what it pushes opens beside the
// rail. The position changes only through the current page label.
class HomePageView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;

    explicit HomePageView(QWidget* parent = nullptr);
    ~HomePageView() override;

    // The items of the view as it is now; the pages are laid out again only when their number
    // (or the view kind) changes, which re-aligns the position with the current label.
    void setItems(QList<NavigationItem> items, bool mobile);
    const QList<NavigationItem>& items() const { return _items; }

    // The position in view (the target while a slide runs).
    int page() const { return _position; }
    // The wrapped page in view, and the view the item's builder made for it.
    QWidget* currentPage() const;
    QWidget* currentView() const;
    // The view of a page that is built now (in view or kept), or null.
    QWidget* builtView(PageLabel label) const;
    int builtPageCount() const { return static_cast<int>(_pages.size()); }
    bool isSliding() const;

    // Moves to the first current item of label; none: stays. Slides only in the mobile view,
    // with the setting on and without skipAnimation.
    void _toPage(PageLabel label, bool skipAnimation = false);
    // After the number of items changed: jumps to the current label's position.
    void _updatePageController();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct BuiltPage {
        PageLabel label;
        bool mobile = false;
        QPointer<QWidget> wrapper;
        QPointer<QWidget> view;
    };

    BuiltPage* ensurePage(int position);
    BuiltPage* findPage(const QWidget* wrapper);
    void jumpTo(int position);
    void slideTo(int position);
    void finishSlide();
    // Shows the page at position alone; drops every other page that is not kept.
    void settleOn(int position);
    void dropPage(BuiltPage& page);

    QList<NavigationItem> _items;
    bool _mobile = true;
    bool _started = false;
    int _position = 0;
    std::vector<BuiltPage> _pages;
    QPointer<QWidget> _shown;

    // The slide: both pages as pictures, moved by the animation.
    AnimationController* _slide;
    QPixmap _from;
    QPixmap _to;
    int _direction = 1;
    QPointer<QWidget> _leaving;
};

}  // namespace ostrune
