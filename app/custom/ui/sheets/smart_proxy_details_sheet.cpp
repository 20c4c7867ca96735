/*
 * Shows how a mode's current node is doing and lets the user test or switch to nodes of the same
 * country. Listeners schedule one queued refresh, which reads the providers anew and rebuilds the
 * summary and the candidate rows, while the recommendation card stays and is given a new value.
 * The binding to the candidates is replaced when the node's country changes. Testing and switching
 * are coroutines that can outlive the sheet, so they copy what they need before the sheet may go.
 */
#include "custom/ui/sheets/smart_proxy_details_sheet.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/async.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/beginner/picker_rules.h"
#include "custom/beginner/smart_proxy_advice.h"
#include "custom/smart_proxy/smart_proxy_candidates.h"
#include "custom/smart_proxy/smart_proxy_grades.h"
#include "custom/smart_proxy/smart_proxy_providers.h"
#include "custom/ui/look/ostrune_theme.h"
#include "custom/ui/look/target_candidate_tile.h"
#include "custom/ui/sheets/sheet_parts.h"
#include "custom/ui/sheets/smart_proxy_recommendation_card.h"
#include "custom/ui/sheets/target_picker.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "widgets/card/common_card.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scope/sheet_context.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"

namespace ostrune {

namespace {

// takeAt hands over the layout item, which is deleted here. The widget goes through deleteLater,
// so one still handling an event stays valid until control is back in the event loop.
void clearDetailsLayout(QVBoxLayout* column) {
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// Names a node within its group; the backup targets are left at their default and are added by
// switchCandidate.
BeginnerProxyTarget detailsManualTarget(const SmartProxyCandidate& c) {
    return BeginnerProxyTarget{.groupName = c.groupName,
                               .proxyName = c.proxyName,
                               .type = BeginnerProxyTargetType::manual};
}

}  // namespace

// Builds the fixed frame once: summary, card, test row and rows. The summary and the rows get
// containers of their own, so refresh can empty them without touching the rest.
SmartProxyDetailsSheet::SmartProxyDetailsSheet(rx::Container& container, BeginnerHomeMode mode,
                                               QWidget* context, QWidget* parent)
    : QWidget(parent), _container(container), _mode(mode), _context(context) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget();
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    const TextTheme& text = AppTheme::of(this).textTheme;
    const OstruneTheme theme = OstruneTheme::of(this);

    _summary = new QWidget(content);
    _summaryColumn = new QVBoxLayout(_summary);
    _summaryColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_summary);

    TextStyle heading = text.titleSmall;
    heading.fontWeight = 700;
    heading.color = theme.ink;
    column->addWidget(beginner::sheetLabel(QStringLiteral("稳定性建议"), heading, content));
    // The card reports a switch by this callback, so its suggestion and the rows below take the
    // same path through switchCandidate.
    _card = new SmartProxyRecommendationCard(
        [this](SmartProxyCandidate c) { detach(switchCandidate(std::move(c)), "smart switch"); },
        content);
    column->addWidget(_card);

    auto* testRow = new QHBoxLayout();
    testRow->addWidget(beginner::sheetLabel(QStringLiteral("同国家候选"), heading, content), 1);
    _test = new SheetTestButton(ButtonKind::tonal, QStringLiteral("测速"), QStringLiteral("测速中"),
                                {OstruneGlyphType::ping, {}}, content);
    testRow->addWidget(_test);
    column->addLayout(testRow);

    _rows = new QWidget(content);
    _rowsColumn = new QVBoxLayout(_rows);
    _rowsColumn->setContentsMargins(0, 0, 0, 0);
    _rowsColumn->setSpacing(8);
    column->addWidget(_rows);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // The candidates' provider is missing here because its key, the country, is known only in
    // refresh, which binds it.
    const auto changed = [this](const auto&) { scheduleRefresh(); };
    rx::listen(this, container, beginnerTargetProvider(mode), changed);
    rx::listen(this, container, currentProfileIdProvider, changed);
    rx::listen(this, container, beginnerSmartRecommendationProvider(mode), changed);
    rx::listen(this, container, groupsProvider, changed);
    rx::listen(this, container, selectedMapProvider, changed);
    rx::listen(this, container, delayDataSourceProvider, changed);
    rx::listen(this, container, appSettingProvider, changed);
    refresh();
}

// Besides folding several changes into one, the queued call keeps refresh out of the listeners'
// own callbacks, where it could delete the binding that is just calling.
void SmartProxyDetailsSheet::scheduleRefresh() {
    if (_refreshPending)
        return;
    _refreshPending = true;
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void SmartProxyDetailsSheet::refresh() {
    // Cleared first, so a change during the rebuild is not lost but queues another.
    _refreshPending = false;
    const std::optional<BeginnerProxyTarget> target =
        _container.read(beginnerTargetProvider(_mode));
    const std::optional<qint64> profileId = _container.read(currentProfileIdProvider);
    std::optional<SmartProxyCandidate> current;
    // Without a target or a profile there is no current node, hence no country and no candidates.
    if (target && profileId)
        current = candidateFromTarget(QString::number(*profileId), *target);

    // The candidates' provider follows the country of the node in use.
    const std::optional<QString> code =
        current ? std::optional<QString>(current->countryCode) : std::nullopt;
    // The flag tells the first run from a country that is really absent, as both have an empty
    // code. Going from JP to SG deletes the JP binding and makes one for SG; a mere delay change
    // keeps the binding.
    if (!_watchingCandidates || code != _watchedCode) {
        if (_candidatesBinding)
            delete _candidatesBinding.data();
        _watchedCode = code;
        _watchingCandidates = true;
        if (code)
            _candidatesBinding = rx::listen(this, _container, smartProxyCandidatesProvider(code),
                                            [this](const auto&) { scheduleRefresh(); });
    }
    _candidates =
        code ? _container.read(smartProxyCandidatesProvider(code)) : QList<SmartProxyCandidate>();

    const TextTheme& text = AppTheme::of(this).textTheme;
    const OstruneTheme theme = OstruneTheme::of(this);
    const QString label = beginner::modeLabel(_mode);

    // The old summary is thrown away and built again, so colours and styles follow the theme read
    // just above.
    clearDetailsLayout(_summaryColumn);
    auto* summaryInner = new QWidget();
    auto* summaryColumn = new QVBoxLayout(summaryInner);
    summaryColumn->setContentsMargins(16, 14, 16, 14);
    summaryColumn->setSpacing(4);
    TextStyle heading = text.titleMedium;
    heading.fontWeight = 700;
    heading.color = theme.ink;
    TextStyle body = text.bodyMedium;
    body.color = theme.inkSoft;
    summaryColumn->addWidget(beginner::sheetLabel(label, heading, summaryInner));
    summaryColumn->addWidget(beginner::sheetLabel(
        target ? target->groupName + QStringLiteral(" · ") + target->proxyName
               : QStringLiteral("还没有绑定节点，先选择一个国家或节点后再诊断。"),
        body, summaryInner));
    summaryColumn->addWidget(beginner::sheetLabel(
        current ? QStringLiteral("国家 ") + current->countryCode + QStringLiteral(" · 候选 ") +
                      QString::number(_candidates.size()) + QStringLiteral(" 个")
                : QStringLiteral("未识别国家，暂不参与同国家择优。"),
        body, summaryInner));
    _summaryColumn->addWidget(new CommonCard(CommonCardType::filled, summaryInner, {}, _summary));

    const rx::AsyncValue<std::optional<SmartProxyRecommendation>> recommendation =
        _container.read(beginnerSmartRecommendationProvider(_mode));
    // The whole async value is passed on, so the card also learns of loading and failure.
    _card->setValue(recommendation);

    _test->setTesting(_testing);
    if (_candidates.isEmpty()) {
        // An empty action disables the test button when there is nothing to test.
        _test->setAction({});
    } else {
        // Reads the member at the press, so the test gets the candidates of the latest refresh.
        _test->setAction([this] { detach(_testCandidates(_candidates), "smart candidates test"); });
    }

    clearDetailsLayout(_rowsColumn);
    // The tiles belong to the rows just cleared, so their pointers must go at the same time.
    _tiles.clear();
    // Also reached when the country is unknown, since the candidates are then empty too.
    if (_candidates.isEmpty()) {
        auto* inner = new QWidget();
        auto* c = new QVBoxLayout(inner);
        c->setContentsMargins(16, 14, 16, 14);
        c->addWidget(beginner::sheetLabel(
            QStringLiteral(
                "暂无可治理候选。请确认节点名或分组名包含国家信息，例如 JP、日本、SG、新加坡。"),
            body, inner));
        _rowsColumn->addWidget(new CommonCard(CommonCardType::plain, inner, {}, _rows));
        return;
    }
    // While the recommendation is loading or has failed, there are no scores and the rows rely on
    // the measured delay alone.
    const std::optional<SmartProxyRecommendation> known =
        recommendation.hasValue() ? recommendation.value() : std::nullopt;
    const QList<Group> groups = _container.read(groupsProvider);
    const beginner::DelayLookup lookup(groups, _container.read(selectedMapProvider),
                                       _container.read(delayDataSourceProvider),
                                       _container.read(appSettingProvider).testUrl);
    // Looks at the first kMaxRows candidates only. One skipped below is not replaced by a later
    // one, so fewer rows may appear.
    for (qsizetype i = 0; i < std::min<qsizetype>(kMaxRows, _candidates.size()); ++i) {
        const SmartProxyCandidate& c = _candidates[i];
        const std::optional<SmartProxyScore> score = beginner::scoreForCandidate(known, c);
        const std::optional<Group> group = GroupsExt::getGroup(groups, c.groupName);
        // A group that isn't found is treated like one without a test URL of its own.
        const std::optional<qint64> d =
            lookup.delayOf(c.proxyName, group ? group->testUrl : std::nullopt);
        // Only a node with a measured delay can be hidden by its score; an unmeasured one keeps
        // its row.
        if (d && !isSmartProxyScoreVisibleOrUntested(score, d))
            continue;
        // The score decides the grade where there is one, otherwise the single delay does.
        const SmartProxyGrade grade =
            score ? gradeSmartProxyScore(*score) : beginner::gradeFromDelay(d);
        const bool selected = current && c == *current;
        // The score's median goes before the latest delay: with a median of 180 and a last delay
        // of 95 the tile shows 180, without a score 95. The callback holds its own copy of the
        // candidate, because the next refresh replaces the list.
        auto* tile = new TargetCandidateTile(
            c.proxyName, c.groupName + QStringLiteral(" · ") + beginner::smartProxyScoreText(score),
            score && score->medianDelayMs ? score->medianDelayMs : d, grade, selected,
            [this, c] { detach(switchCandidate(c), "smart switch"); }, QStringLiteral("切换"));
        _tiles.append(tile);
        CommonCardOptions options;
        options.isSelected = selected;
        _rowsColumn->addWidget(new CommonCard(CommonCardType::plain, tile, options, _rows));
    }
}

// The rebuild is queued, not run here, because this is called from the guard's destructor while
// the coroutine is being left.
void SmartProxyDetailsSheet::endTesting() {
    _testing = false;
    _test->setTesting(false);
    scheduleRefresh();
}

// Takes its list by value: a refresh during the wait may replace _candidates.
QCoro::Task<> SmartProxyDetailsSheet::_testCandidates(QList<SmartProxyCandidate> candidates) {
    // Checked before the flag is set, so a second call cannot end the testing state of the first.
    if (_testing || candidates.isEmpty())
        co_return;
    _testing = true;
    _test->setTesting(true);
    SheetTestingGuard<SmartProxyDetailsSheet> guard(this, &SmartProxyDetailsSheet::endTesting);
    QList<BeginnerProxyTarget> targets;
    for (const SmartProxyCandidate& c : candidates)
        targets.append(detailsManualTarget(c));
    // Container and mode are taken out of the sheet now, because after the wait the sheet may be
    // gone while both are still needed.
    rx::Container& container = _container;
    const BeginnerHomeMode mode = _mode;
    QPointer<SmartProxyDetailsSheet> self(this);
    const std::shared_ptr<BeginnerHomeController> home =
        container.read(beginnerHomeControllerProvider);
    auto testing = home->testTargets(std::move(targets));
    co_await std::move(testing);
    // The card is a member, so it is reached only if the sheet still exists. It is told before the
    // invalidation below sets off the new value.
    if (self)
        _card->expectRefresh();
    // Done even when the sheet was closed meanwhile, so the recommendation is worked out again
    // with the new delays.
    container.invalidate(beginnerSmartRecommendationProvider(mode));
    globalState().showNotifier(QStringLiteral("测速完成"));
}

// The order matters: save the target, close the sheet, apply the mode. Closing may destroy the
// sheet, so no member is used after the pop.
QCoro::Task<> SmartProxyDetailsSheet::switchCandidate(SmartProxyCandidate candidate) {
    rx::Container& container = _container;
    const BeginnerHomeMode mode = _mode;
    const std::shared_ptr<BeginnerHomeController> home =
        container.read(beginnerHomeControllerProvider);
    BeginnerProxyTarget target = detailsManualTarget(candidate);
    // The backups the user added stay with the new node.
    if (const std::optional<BeginnerProxyTarget> before =
            container.read(beginnerTargetProvider(mode)))
        target.failoverTargets = before->failoverTargets;
    // applyMode is given the mode but not the node, so the new target has to be stored beforehand.
    home->saveTarget(mode, target);
    // Copied out of the sheet before it closes; being weak, it turns null if the opener is
    // destroyed.
    QPointer<QWidget> context = _context;
    BuildContextExtension::safeNestedPop(this);
    // A picker opened while applying needs a widget that outlasts this sheet: the application root
    // if there is one, otherwise the opener.
    QWidget* pickerContext = Navigator::applicationRoot();
    if (!pickerContext)
        pickerContext = context.data();
    auto applying = home->applyMode(mode, beginnerTargetPicker(pickerContext));
    co_await std::move(applying);
}

QCoro::Task<> showSmartProxyDetails(QWidget* context, BeginnerHomeMode mode) {
    SheetProps props;
    props.maxWidth = 520;
    props.isScrollControlled = true;
    // The builder may run after the opener is gone; the sheet then keeps the route's context in
    // its place.
    QPointer<QWidget> opener(context);
    auto showing = showSheet<Unit>(
        [mode, opener](QWidget* routeContext) -> QWidget* {
            // Made under the route's context, so it takes the theme around the sheet at once.
            auto* sheet =
                new SmartProxyDetailsSheet(globalState().container(), mode,
                                           opener ? opener.data() : routeContext, routeContext);
            return new AdaptiveSheetScaffold(
                sheet, beginner::modeLabel(mode) + QStringLiteral("智能诊断"), false, {});
        },
        context, props);
    co_await std::move(showing);
}

}  // namespace ostrune
