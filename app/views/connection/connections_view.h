#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <optional>

#include <QCoro/QCoroTask>
#include "common/scheduler.h"
#include "models/tracker_infos_state.h"
#include "views/common/live_list_page.h"
#include "views/connection/tracker_infos_list.h"

namespace ostrune {

class IconButton;

// The connections the core holds open, polled about once a second while the page exists,
// filtered by chain and process chips and a search text; one or all can be closed.
class ConnectionsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{1000};

    explicit ConnectionsView(QWidget* parent = nullptr);
    ~ConnectionsView() override;

    const TrackerInfosState& state() const { return _state; }
    // The connections shown, in the core's order.
    const QList<TrackerInfo>& shown() const;
    CommonScaffoldState* scaffold() const { return _frame->scaffold(); }
    TrackerInfosList* body() const { return _body; }
    IconButton* closeAllButton() const { return _closeAllButton; }
    // Whether the next poll waits on its timer.
    bool pollPending() const;

    // Polls once after the next drawn frame; the poll arms the timer for the one after.
    void _updateConnectionsTask();
    // One refresh from the core. A reply that cannot be read counts as no connections.
    static QCoro::Task<> _updateConnections(QPointer<ConnectionsView> self);
    void _handleBlockConnection(const QString& id);
    void _closeAll();
    void _onSearch(const QString& value);
    void _onKeywordsUpdate(const QList<QString>& keywords);
    // Arms the timer of the next poll.
    void armNextPoll();
    // Where a poll lands: the connections, or none with the failure's text.
    void takeConnections(QList<TrackerInfo> connections, const QString& failure);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<QWidget*> _buildActions();
    void setState(TrackerInfosState next);
    void rebuild();

    TrackerInfosState _state;
    std::optional<LiveListFrame> _frame;
    TrackerInfosList* _body = nullptr;
    IconButton* _closeAllButton = nullptr;
    Scheduler::TimerId _timer = 0;
    bool _started = false;
    // Inside a run of failed polls, which was logged once.
    bool _failing = false;
};

}  // namespace ostrune
