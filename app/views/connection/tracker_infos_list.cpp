#include "views/connection/tracker_infos_list.h"

#include "views/common/newest_first_anchor.h"
#include "widgets/list/lazy_list_view.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/scroll/next_clamping_scroll_physics.h"
#include "widgets/status/null_status.h"

namespace ostrune {

TrackerInfosList::TrackerInfosList(QString emptyText, IllustrationFactory illustration,
                                   RowFactory rows, QWidget* parent)
    : QStackedWidget(parent),
      _emptyText(std::move(emptyText)),
      _illustration(std::move(illustration)),
      _rows(std::move(rows)),
      _list(new LazyListView) {
    _list->setObjectName(QStringLiteral("trackerInfosList"));
    _list->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical));
    NextClampingScrollPhysics::applyTo(_list);
    _box = new ScrollToEndBox<TrackerInfo>(_list);
    // Newest on top: the end that following keeps in view is the top.
    _box->setEndAtMinimum(true);
    addWidget(_box);
}

void TrackerInfosList::setEntries(QList<TrackerInfo> entries, bool follow, bool keepRead) {
    const QList<TrackerInfo> before = std::exchange(_shown, std::move(entries));
    if (_shown != before || _list->rowCount() != _shown.size()) {
        const RowInView anchor =
            keepRead && !follow && !before.isEmpty() ? firstRowInView(_list) : RowInView{};
        const QList<TrackerInfo> rows = _shown;
        _list->setRows(rows.size(), [rows, factory = _rows](qsizetype index) -> QWidget* {
            return factory(rows.value(index));
        });
        keepRowsInView(_list, before, _shown, anchor);
    }
    showEmptyOrList();
    _box->update(_shown, follow);
}

void TrackerInfosList::showEvent(QShowEvent* event) {
    // Made once the list sits in the window: the empty view takes its theme when it is made.
    if (!_empty) {
        _empty = new NullStatus(_emptyText, _illustration());
        addWidget(_empty);
        showEmptyOrList();
    }
    QStackedWidget::showEvent(event);
}

void TrackerInfosList::showEmptyOrList() {
    setCurrentWidget(_shown.isEmpty() && _empty ? static_cast<QWidget*>(_empty) : _box);
}

}  // namespace ostrune
