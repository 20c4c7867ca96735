/*
 * Builds the list body for connection or request entries out of two callbacks: one makes a row for
 * an entry, the other refills an existing row with a different one. Both must exist before the
 * body does, so the rows' chips reach it through a shared holder that is filled last.
 */
#include "views/connection/tracker_infos_list.h"

#include <memory>

#include "views/connection/tracker_info_item.h"

namespace ostrune {

TrackerInfosList* makeTrackerInfosList(QString emptyText,
                                       LiveListBodyBase::IllustrationFactory illustration,
                                       QString detailTitle,
                                       std::function<QWidget*(TrackerInfoItem*)> trailing,
                                       bool newestOnTop) {
    // The body the chips look for their scaffold from, known once it is made.
    auto body = std::make_shared<QPointer<QWidget>>();
    auto* list = new TrackerInfosList(
        std::move(emptyText), std::move(illustration),
        [body, detailTitle, trailing](const TrackerInfo& info) -> QWidget* {
            auto* item = new TrackerInfoItem(
                info, [body](const QString& keyword) { LiveListFrame::addKeyword(*body, keyword); },
                nullptr, detailTitle);
            // The factory needs the finished item as its argument, so the control is set after
            // construction.
            if (trailing)
                item->setTrailing(trailing(item));
            return item;
        },
        [](QWidget* row, const TrackerInfo& info) {
            // The cast relies on the callback above, which makes TrackerInfoItem rows only.
            static_cast<TrackerInfoItem*>(row)->setTrackerInfo(info);
        },
        newestOnTop);
    list->list()->setObjectName(QStringLiteral("trackerInfosList"));
    *body = list;
    return list;
}

}  // namespace ostrune
