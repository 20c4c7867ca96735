#pragma once

// One card of the picker's backup tab: another profile's nodes as backups of the mode's main
// node, the same country first, with a test that briefly loads that profile.

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

#include "custom/beginner/beginner_home_mode.h"
#include "models/beginner_proxy_target.h"
#include "models/profile.h"

class QVBoxLayout;

namespace ostrune {

namespace rx {
class Container;
}

class SheetTestButton;
class TargetCandidateTile;
namespace beginner {
class ElidedSheetLabel;
}

class FailoverProfileSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShown = 6;
    static constexpr int kTested = 12;

    FailoverProfileSection(rx::Container& container, Profile profile, BeginnerHomeMode mode,
                           QWidget* parent = nullptr);

    qint64 profileId() const { return _profile.id; }
    // The profile's label, or "备用配置 <id>" when it has none.
    QString title() const;
    SheetTestButton* testButton() const { return _test; }
    const QList<TargetCandidateTile*>& tiles() const { return _tiles; }
    // The targets in their order (same country first), before the delay rule.
    const QList<BeginnerProxyTarget>& targets() const { return _targets; }
    bool isTesting() const { return _testing; }

    void setProfile(const Profile& profile);
    // Told when a test of this card ends.
    std::function<void()> onTestEnded;
    QCoro::Task<> _testTargets(QList<BeginnerProxyTarget> targets);

private:
    void scheduleRefresh();
    void refresh();
    void endTesting();
    void choose(const BeginnerProxyTarget& target);

    rx::Container& _container;
    Profile _profile;
    BeginnerHomeMode _mode;
    bool _testing = false;
    bool _refreshPending = false;
    QList<BeginnerProxyTarget> _targets;
    QList<TargetCandidateTile*> _tiles;
    SheetTestButton* _test;
    beginner::ElidedSheetLabel* _title;
    QWidget* _body;
    QVBoxLayout* _bodyColumn;
};

}  // namespace ostrune
