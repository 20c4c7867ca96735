/*
 * Wraps one grid in a page and carries its scroll offset to and from ScrollPositionStore. The
 * first setGroup fills the grid, then restores the stored offset; from then on each scroll the
 * grid reports is written back.
 */
#include "views/proxies/proxy_group_view.h"

#include <QVBoxLayout>
#include <cmath>

#include "views/proxies/proxies_common.h"
#include "views/proxies/proxy_grid_view.h"
#include "views/proxies/scroll_position_store.h"

namespace ostrune {

ProxyGroupView::ProxyGroupView(QString storageKey, QWidget* parent)
    : QWidget(parent), _grid(new ProxyGridView(this)), _storageKey(std::move(storageKey)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 0);
    layout->addWidget(_grid);
    connect(_grid, &ProxyGridView::scrolled, this, [this](int offset) {
        // Filling the grid can move its bar and emit scrolled. Writing that early would replace
        // the stored offset before setGroup has read it.
        if (_restored)
            ScrollPositionStore::instance().write(_storageKey, offset);
    });
}

void ProxyGroupView::setGroup(const Group& group, qint64 columns, ProxyCardType cardType) {
    _group = group;
    _grid->setGroup(group.name, group.type, group.all, group.testUrl, columns, cardType);
    // Comes after the grid's setGroup, which sets the scroll range: before that the bar would cut
    // the offset to its old range.
    if (!_restored) {
        // A page built again starts where the same group's page was left.
        _grid->setScrollOffset(
            int(std::lround(ScrollPositionStore::instance().read(_storageKey).value_or(0))));
        _restored = true;
    }
}

void ProxyGroupView::scrollToSelected() {
    const int max = _grid->maxScrollOffset();
    if (max <= 0)
        return;
    const double offset = getScrollToSelectedOffset(_group.name, _grid->members()) + 16;
    // Near the end of the list the target is cut to the range: 200 + 16 = 216 with a maximum of
    // 180 scrolls to 180.
    _grid->animateScrollTo(std::min(max, int(std::lround(offset))));
}

}  // namespace ostrune
