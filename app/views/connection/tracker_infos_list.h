#pragma once

#include <QString>
#include <functional>

#include "models/tracker_info.h"
#include "views/common/live_list_page.h"

namespace ostrune {

class TrackerInfoItem;

// The body of the connections and requests pages: a TrackerInfoItem per entry, whose chain
// chips add their name as a keyword chip, or the empty view.
using TrackerInfosList = LiveListBody<TrackerInfo>;

// trailing, when set, makes a row's trailing control; it reads the row's entry when used, as
// the row shows another entry once it is reused.
TrackerInfosList* makeTrackerInfosList(QString emptyText,
                                       LiveListBodyBase::IllustrationFactory illustration,
                                       QString detailTitle,
                                       std::function<QWidget*(TrackerInfoItem*)> trailing,
                                       bool newestOnTop);

}  // namespace ostrune
