#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <optional>

#include "models/tracker_infos_state.h"
#include "views/common/live_list_page.h"
#include "views/connection/tracker_infos_list.h"

namespace ostrune {

class CommonScaffoldState;

// The requests the core reported, newest on top, filtered by chain chips and a search text,
// following new entries until the user scrolls by hand.
class RequestsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThrottleMs = 300;

    explicit RequestsView(QWidget* parent = nullptr);
    ~RequestsView() override;

    const TrackerInfosState& state() const { return _state; }
    // The entries shown, newest first.
    const QList<TrackerInfo>& shown() const;
    CommonScaffoldState* scaffold() const { return _frame->scaffold(); }
    TrackerInfosList* body() const { return _body; }
    QAbstractButton* followButton() const { return _frame->followButton(); }
    // How often the shown state was rebuilt; a test reads it.
    int builds() const { return _builds; }

    // Schedules the transfer of the latest history into the shown state.
    void updateRequestsThrottler();
    void _onSearch(const QString& value);
    void _onKeywordsUpdate(const QList<QString>& keywords);

private:
    void setState(TrackerInfosState next);
    void rebuild();

    TrackerInfosState _state;
    QList<TrackerInfo> _latest;
    TrackerInfosList* _body = nullptr;
    std::optional<LiveListFrame> _frame;
    int _builds = 0;
};

}  // namespace ostrune
