#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "models/tracker_infos_state.h"

namespace ostrune {

class CommonScaffoldState;
class FadeRotationScaleBox;
class TrackerInfosList;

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
    CommonScaffoldState* scaffold() const { return _scaffold; }
    TrackerInfosList* body() const { return _body; }
    QAbstractButton* followButton() const { return _followButton; }
    // How often the shown state was rebuilt; a test reads it.
    int builds() const { return _builds; }

    // Schedules the transfer of the latest history into the shown state.
    void updateRequestsThrottler();
    void _onSearch(const QString& value);
    void _onKeywordsUpdate(const QList<QString>& keywords);

private:
    void setState(TrackerInfosState next);
    void rebuild(const TrackerInfosState& previous);
    void rebuildFollowButton();

    TrackerInfosState _state;
    QList<TrackerInfo> _latest;
    CommonScaffoldState* _scaffold = nullptr;
    TrackerInfosList* _body = nullptr;
    FadeRotationScaleBox* _followBox = nullptr;
    QPointer<QAbstractButton> _followButton;
    int _builds = 0;
};

}  // namespace ostrune
