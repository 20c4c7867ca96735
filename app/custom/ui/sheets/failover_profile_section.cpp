/*
 * Shows one profile's nodes as backup choices for the main line of a mode, and can test their
 * delays. Provider changes lead to scheduleRefresh(), which gathers them into one refresh(); that
 * rebuilds the body from the providers' current values and leaves the ordered nodes in _targets
 * for the test button. A tap on a tile goes through choose(), which saves a changed target through
 * the home controller and does not touch the tiles itself. A test runs as a coroutine, with
 * _testing keeping a second one from starting beside it.
 */
#include "custom/ui/sheets/failover_profile_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/async.h"
#include "custom/beginner/beginner_display.h"
#include "custom/beginner/beginner_failover_tests.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/beginner/picker_rules.h"
#include "custom/beginner/profile_groups.h"
#include "custom/smart_proxy/smart_proxy_candidates.h"
#include "custom/smart_proxy/smart_proxy_grades.h"
#include "custom/smart_proxy/smart_proxy_providers.h"
#include "custom/ui/look/ostrune_theme.h"
#include "custom/ui/look/target_candidate_tile.h"
#include "custom/ui/sheets/sheet_parts.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "widgets/card/common_card.h"
#include "widgets/status/common_circle_loading.h"

namespace ostrune {

namespace {

// Taking an item out of the layout passes its ownership to the caller, and deleting the item does
// not delete its widget, so both need removing. The widget goes later, from the event loop, so one
// whose handler is still running is not destroyed under it.
void clearFailoverLayout(QVBoxLayout* column) {
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

}  // namespace

FailoverProfileSection::FailoverProfileSection(rx::Container& container, Profile profile,
                                               BeginnerHomeMode mode, QWidget* parent)
    : QWidget(parent), _container(container), _profile(std::move(profile)), _mode(mode) {
    auto* inner = new QWidget();
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(8);
    const TextTheme& text = AppTheme::of(this).textTheme;
    const OstruneTheme theme = OstruneTheme::of(this);

    auto* header = new QHBoxLayout();
    _title = new beginner::ElidedSheetLabel(inner);
    QFont titleFont = text.titleSmall.toFont();
    titleFont.setBold(true);
    _title->setFont(titleFont);
    QPalette titlePalette = _title->palette();
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText})
        titlePalette.setColor(role, theme.ink);
    _title->setPalette(titlePalette);
    header->addWidget(_title, 1);
    _test = new SheetTestButton(ButtonKind::text, QStringLiteral("检测备用"),
                                QStringLiteral("检测中"), {std::nullopt, "wifi_tethering"}, inner);
    // Tests the front of _targets, which is in display order but also holds nodes left out of the
    // tiles because of their delay, so a hidden node among them can be measured again. A list
    // shorter than kTested is taken whole.
    _test->setAction([this] {
        if (_targets.isEmpty()) {
            globalState().showNotifier(QStringLiteral("没有识别到可检测的备用节点"));
            return;
        }
        detach(_testTargets(_targets.mid(0, kTested)), "backup test");
    });
    header->addWidget(_test);
    column->addLayout(header);
    TextStyle caption = text.bodySmall;
    caption.color = theme.inkMuted;
    column->addWidget(beginner::sheetLabel(
        QStringLiteral("检测会短暂加载备用配置，完成后自动恢复当前配置。"), caption, inner));
    _body = new QWidget(inner);
    _bodyColumn = new QVBoxLayout(_body);
    _bodyColumn->setContentsMargins(0, 0, 0, 0);
    _bodyColumn->setSpacing(8);
    column->addWidget(_body);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CommonCard(CommonCardType::plain, inner, {}, this));

    // Generic over the value, so one handler serves providers of different types; the value is
    // ignored because refresh() reads everything anew.
    const auto changed = [this](const auto&) { scheduleRefresh(); };
    rx::listen(this, container, beginnerTargetProvider(mode), changed);
    rx::listen(this, container, currentProfileIdProvider, changed);
    rx::listen(this, container, smartProxyProfileCandidatesProvider(_profile.id), changed);
    rx::listen(this, container, failoverDelayStoreProvider, changed);
    rx::listen(this, container, delayDataSourceProvider, changed);
    rx::listen(this, container, appSettingProvider, changed);
    refresh();
}

// A label of blanks counts as missing, so profile 7 is then titled "备用配置 7". Other labels are
// shown as they are, untrimmed.
QString FailoverProfileSection::title() const {
    return _profile.label.trimmed().isEmpty()
               ? QStringLiteral("备用配置 ") + QString::number(_profile.id)
               : _profile.label;
}

void FailoverProfileSection::setProfile(const Profile& profile) {
    if (profile == _profile)
        return;
    _profile = profile;
    scheduleRefresh();
}

// Several changes before the event loop runs again give a single rebuild: the first queues it and
// the rest find the flag set. With this object as context, Qt drops the queued call if the section
// is destroyed first.
void FailoverProfileSection::scheduleRefresh() {
    if (_refreshPending)
        return;
    _refreshPending = true;
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void FailoverProfileSection::refresh() {
    // Cleared before anything is read, so a change that arrives during the rebuild queues another
    // one.
    _refreshPending = false;
    _title->setFullText(title());
    _test->setTesting(_testing);
    clearFailoverLayout(_bodyColumn);
    _tiles.clear();
    const TextTheme& text = AppTheme::of(this).textTheme;
    TextStyle body = text.bodyMedium;
    body.color = OstruneTheme::of(this).inkSoft;

    const std::optional<BeginnerProxyTarget> main = _container.read(beginnerTargetProvider(_mode));
    const std::optional<qint64> currentId = _container.read(currentProfileIdProvider);
    // Stays empty without a main line or when no candidate can be made from it. The nodes then
    // keep their given order and each is labelled as cross-country.
    std::optional<QString> mainCountry;
    if (main) {
        if (const auto c =
                candidateFromTarget(currentId ? QString::number(*currentId) : QString(), *main))
            mainCountry = c->countryCode;
    }
    const rx::AsyncValue<QList<SmartProxyCandidate>> candidates =
        _container.read(smartProxyProfileCandidatesProvider(_profile.id));
    if (!candidates.hasValue()) {
        // Cleared so that the test button cannot start on nodes from an earlier load while the
        // list is loading or has failed.
        _targets.clear();
        if (candidates.hasError()) {
            _bodyColumn->addWidget(
                beginner::sheetLabel(title() + QStringLiteral(" 配置暂不可读取"), body, _body));
        } else {
            auto* loading = new CommonCircleLoading(_body);
            _bodyColumn->addWidget(loading, 0, Qt::AlignHCenter);
        }
        return;
    }
    QList<BeginnerProxyTarget> targets;
    for (const SmartProxyCandidate& c : candidates.value())
        targets.append(beginner::targetForFailoverCandidate(c, _profile.id));
    if (mainCountry)
        targets = orderFailoverTargets(*mainCountry, targets);
    // Stored before the delay filter and the kShown limit, which apply to the tiles alone.
    _targets = targets;

    const QString url = beginner::defaultProbeUrl(_container.read(appSettingProvider).testUrl);
    const auto store = _container.read(failoverDelayStoreProvider);
    const DelayMap table = _container.read(delayDataSourceProvider);
    int shown = 0;
    for (const BeginnerProxyTarget& t : targets) {
        if (shown >= kShown)
            break;
        const std::optional<qint64> d =
            beginner::failoverRawDelayIn(store, table, _profile.id, t.proxyName, url);
        // A dropped node does not use up a place: with a limit of 3 and the first of four nodes
        // dropped, the other three are shown.
        if (!beginner::keepsByDelay(d))
            continue;
        ++shown;
        // The node's code is upper-cased for the comparison, so "us" matches a main country of
        // "US".
        const bool sameCountry =
            mainCountry && t.countryCode && t.countryCode->toUpper() == *mainCountry;
        bool selected = false;
        if (main) {
            // Profile, group and name must all agree, since the same node name can occur in
            // another group or profile. A selected tile takes no tap, which is what keeps choose()
            // from appending a backup that is already there.
            for (const BeginnerProxyTarget& f : main->failoverTargets)
                selected = selected || (f.profileId == t.profileId && f.groupName == t.groupName &&
                                        f.proxyName == t.proxyName);
        }
        // The target is captured by value, as the tile outlives the local list being looped over.
        auto* tile = new TargetCandidateTile(
            beginner::countryCodeToEmoji(t.countryCode.value_or(QString())) + QLatin1Char(' ') +
                t.proxyName,
            t.groupName + QStringLiteral(" · ") +
                (sameCountry ? QStringLiteral("同国家优先") : QStringLiteral("跨国家兜底")),
            d, beginner::gradeFromDelay(d), selected, [this, t] { choose(t); },
            QStringLiteral("设为备用"), _body);
        _tiles.append(tile);
        _bodyColumn->addWidget(tile);
    }
    // Covers both a profile without nodes and one whose nodes were all dropped for their delay.
    if (shown == 0)
        _bodyColumn->addWidget(beginner::sheetLabel(
            QStringLiteral("没有可用备用节点，Timeout 节点已隐藏"), body, _body));
}

// The main target is read again at the tap, not taken from the last refresh, so the backup is
// added to the current one. The whole target is saved, with its earlier backups kept and the new
// one last.
void FailoverProfileSection::choose(const BeginnerProxyTarget& target) {
    const std::optional<BeginnerProxyTarget> main = _container.read(beginnerTargetProvider(_mode));
    if (!main) {
        globalState().showNotifier(QStringLiteral("请先设置主线路，再添加故障转移备用"));
        return;
    }
    BeginnerProxyTarget next = *main;
    next.failoverTargets.append(target);
    _container.read(beginnerHomeControllerProvider)->saveTarget(_mode, next);
    globalState().showNotifier(QStringLiteral("已加入备用线路"));
}

void FailoverProfileSection::endTesting() {
    _testing = false;
    _test->setTesting(false);
    if (onTestEnded)
        onTestEnded();
}

// The list is taken by value because the coroutine outlives the call, while the button passes a
// temporary.
QCoro::Task<> FailoverProfileSection::_testTargets(QList<BeginnerProxyTarget> targets) {
    if (_testing || targets.isEmpty())
        co_return;
    // Set before the first suspension, so a second click during the test returns at the check
    // above. Nothing in this body resets it; that is left to the guard, which is given endTesting.
    _testing = true;
    _test->setTesting(true);
    SheetTestingGuard<FailoverProfileSection> guard(this, &FailoverProfileSection::endTesting);
    // Holding the shared pointer keeps the controller alive across the wait.
    const std::shared_ptr<BeginnerHomeController> home =
        _container.read(beginnerHomeControllerProvider);
    auto testing = home->testFailoverTargets(_profile.id, std::move(targets));
    // The section may be closed while this waits, so the lines after it use only the result and
    // the global notifier, no member.
    const FailoverTestResult result = co_await std::move(testing);
    // A refused or unrestored test has its own notice from the controller.
    if (result == FailoverTestResult::tested)
        globalState().showNotifier(QStringLiteral("备用线路检测完成"));
}

}  // namespace ostrune
