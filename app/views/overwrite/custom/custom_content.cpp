/*
 * Builds the page for one profile's custom groups and rules: two count rows that push their list
 * pages, and a banner that offers to copy groups and rules from the parsed configuration. The
 * constructor creates the widgets once; afterwards refresh() changes the badges' text and the
 * banner's visibility, reading the counts and the configuration from the container when a listener
 * reports a change. The fill task writes through the database and touches no widget of the page.
 */
#include "views/overwrite/custom/custom_content.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "actions/ui_services.h"
#include "common/error_text.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "providers/custom_overwrite.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/services.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/text_theme.h"
#include "views/overwrite/groups/custom_proxy_groups_view.h"
#include "views/rules/custom_rules_view.h"
#include "widgets/card/common_card.h"
#include "widgets/card/info_header.h"
#include "widgets/material/material_button.h"
#include "widgets/navigation/base_navigator.h"

namespace ostrune {

namespace {

// A small filled badge with a count: rounded 20, at least 44 wide.
class CustomCountBadge final : public QLabel {
public:
    CustomCountBadge() {
        setAlignment(Qt::AlignCenter);
        setTextFormat(Qt::PlainText);
        setMinimumWidth(44);
        setContentsMargins(10, 2, 10, 2);
    }

protected:
    // The background goes down first and QLabel then draws the text over it. Colours and font come
    // from the theme at paint time. They are set just when they differ, because setting them asks
    // for another paint, and doing so unconditionally would keep the badge repainting.
    void paintEvent(QPaintEvent* event) override {
        const AppTheme& theme = AppTheme::of(this);
        const ColorRoles& roles = theme.colorScheme.roles;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Qt limits a corner radius to half the side, so a badge less than 40 high gets fully
        // round ends.
        path.addRoundedRect(QRectF(rect()), 20, 20);
        painter.fillPath(path, QColor::fromRgba(roles.secondaryContainer));
        QPalette p = palette();
        p.setColor(QPalette::WindowText, QColor::fromRgba(roles.onSecondaryContainer));
        if (p != palette())
            setPalette(p);
        if (font() != theme.textTheme.labelLarge.toFont())
            setFont(theme.textTheme.labelLarge.toFont());
        QLabel::paintEvent(event);
    }
};

// A card-shaped row that leads to a list, its count as the trailing badge.
QWidget* customCountRow(const QString& label, QLabel* badge, std::function<void()> onPressed) {
    // The result is the outer widget, which adds the margins around the card, so the object name a
    // caller sets belongs to that and not to the card. The badge becomes a child through the
    // layout; the caller keeps its pointer to change the text.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    auto* title = new QLabel(label);
    title->setTextFormat(Qt::PlainText);
    title->setFont(AppTheme::of(row).textTheme.bodyLarge.toFont());
    layout->addWidget(title, 1);
    layout->addWidget(badge, 0, Qt::AlignVCenter);
    CommonCardOptions options;
    options.onPressed = std::move(onPressed);
    options.radius = 18;
    auto* card = new CommonCard(CommonCardType::plain, row, options);
    auto* outer = new QWidget;
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(16, 4, 16, 4);
    outerLayout->addWidget(card);
    return outer;
}

QWidget* customContentGap(int height) {
    auto* gap = new QWidget;
    gap->setFixedHeight(height);
    return gap;
}

// The frame of the banner: rounded 16 in the low surface container.
class QuickFillFrame final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(path,
                         QColor::fromRgba(AppTheme::of(this).colorScheme.roles.surfaceContainer));
    }
};

// Drops the pushed page's result, which leaves a plain task that the press handlers can detach.
QCoro::Task<> pushCustomPage(QWidget* context, QWidget* page) {
    auto pushed = BaseNavigator::push<Unit>(context, page);
    co_await std::move(pushed);
}

template <typename L>
qint64 customCountOf(rx::Container& container, const L& listenable) {
    const auto value = container.read(listenable);
    if (const qint64* count = value.valueOrNull())
        return *count;
    // Not 0, as refresh() takes 0 for an empty table and could then offer the fill before the
    // count is known.
    return -1;
}

}  // namespace

CustomContent::CustomContent(qint64 profileId, QWidget* parent)
    : QWidget(parent), _container(globalState().container()), _profileId(profileId) {
    setObjectName(QStringLiteral("CustomContent"));
    const AppLocalizations texts;
    // The callbacks check this pointer before they touch the page, as a QPointer turns null when
    // its widget is destroyed.
    QPointer<CustomContent> self(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(customContentGap(24));
    auto* header = new InfoHeader(Info{.label = texts.custom()});
    header->setObjectName(QStringLiteral("customHeader"));
    column->addWidget(header);
    column->addWidget(customContentGap(8));

    _groupsBadge = new CustomCountBadge;
    _groupsBadge->setObjectName(QStringLiteral("proxyGroupsCount"));
    _groupsRow = customCountRow(texts.proxyGroup(), _groupsBadge, [self] {
        if (!self)
            return;
        detach(pushCustomPage(self, new CustomProxyGroupsView(self->_profileId)),
               QStringLiteral("CustomContent.proxyGroups"));
    });
    _groupsRow->setObjectName(QStringLiteral("customProxyGroups"));
    column->addWidget(_groupsRow);
    column->addWidget(customContentGap(4));

    _rulesBadge = new CustomCountBadge;
    _rulesBadge->setObjectName(QStringLiteral("customRulesCount"));
    _rulesRow = customCountRow(texts.rule(), _rulesBadge, [self] {
        if (!self)
            return;
        detach(pushCustomPage(self, new CustomRulesView(self->_profileId)),
               QStringLiteral("CustomContent.rules"));
    });
    _rulesRow->setObjectName(QStringLiteral("customRules"));
    column->addWidget(_rulesRow);
    column->addWidget(customContentGap(32));
    // The banner sits at the bottom of whatever height is left.
    column->addStretch(1);

    _banner = new QWidget;
    _banner->setObjectName(QStringLiteral("quickFillBanner"));
    auto* bannerMargin = new QVBoxLayout(_banner);
    bannerMargin->setContentsMargins(12, 12, 12, 12);
    auto* frame = new QuickFillFrame;
    auto* frameRow = new QHBoxLayout(frame);
    frameRow->setContentsMargins(16, 12, 12, 12);
    auto* detected = new QLabel(texts.configDataDetected());
    detected->setTextFormat(Qt::PlainText);
    detected->setWordWrap(true);
    frameRow->addWidget(detected, 1);
    _quickFill = new MaterialButton(ButtonKind::tonal, texts.quickFill());
    _quickFill->setObjectName(QStringLiteral("quickFill"));
    connect(_quickFill, &QAbstractButton::clicked, this, [self] {
        if (self)
            detach(self->_handleQuickFill(), QStringLiteral("CustomContent.quickFill"));
    });
    frameRow->addWidget(_quickFill, 0, Qt::AlignVCenter);
    bannerMargin->addWidget(frame);
    column->addWidget(_banner);

    // One generic lambda serves three listeners whose value types may differ; it ignores the value
    // because refresh() reads the whole state again. The badges and the banner must exist by now,
    // as refresh() writes to them.
    const auto refreshOn = [this](const auto&) { refresh(); };
    rx::listen(this, _container, proxyGroupsCountProvider(_profileId), refreshOn);
    rx::listen(this, _container, customRulesCountProvider(_profileId), refreshOn);
    rx::listen(this, _container, clashConfigProvider(_profileId), refreshOn);
    // Kept loaded while shown, so the editors behind this open at once.
    rx::listen(this, _container, proxyGroupsProvider(_profileId), [](const auto&) {});
    rx::listen(this, _container, profileCustomRulesProvider(_profileId), [](const auto&) {});
    rx::listen(this, _container, customOverwriteDateProvider(_profileId), [](const auto&) {});
    refresh();
}

void CustomContent::refresh() {
    _groupsCount = customCountOf(_container, proxyGroupsCountProvider(_profileId));
    _rulesCount = customCountOf(_container, customRulesCountProvider(_profileId));
    _groupsBadge->setText(QString::number(_groupsCount));
    _rulesBadge->setText(QString::number(_rulesCount));
    // While reloading, the last parse counts; before any parse there is nothing to fill from.
    const rx::AsyncValue<ClashConfig> parsed = _container.read(clashConfigProvider(_profileId));
    const ClashConfig* config = parsed.valueOrNull();
    const bool hasGroups = config && !config->proxyGroups.isEmpty();
    const bool hasRules = config && !config->rules.isEmpty();
    // Each table is judged by itself: it must be known to be empty and have something in the
    // configuration. With 0 groups and 5 rules the banner shows if the configuration has groups,
    // but stays hidden if it has rules alone. A count of -1 never matches.
    _banner->setVisible((_groupsCount == 0 && hasGroups) || (_rulesCount == 0 && hasRules));
}

QCoro::Task<> CustomContent::_handleQuickFill() {
    // Copied before the first wait, and the container is fetched from the global state below, so
    // nothing after a wait reads a member and the task can finish once the page is gone.
    const qint64 profileId = _profileId;
    const AppLocalizations texts;
    auto asked = globalState().showMessage(styledText(texts.confirmOverwriteTip()),
                                           MessageOptions{.title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(asked);
    // Stops on a refusal and also on an empty answer. The write below takes both groups and rules,
    // even when only one of the tables was empty, so it needs a clear yes.
    if (answer != true)
        co_return;
    rx::Container& container = globalState().container();
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and its
    // message shown after the block.
    std::exception_ptr failure;
    try {
        // Awaiting the future, instead of reading the current value, lets a configuration that is
        // still loading arrive first; an exception from it ends in the catch below.
        auto loading = container.read(clashConfigProvider(profileId).future());
        const ClashConfig config = co_await std::move(loading);
        Database* database = container.read(databaseProvider);
        // One batch: both tables change together or not at all.
        auto writing = database->setProfileCustomData(profileId, config.proxyGroups, config.rules);
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    auto told = globalState().showMessage(
        styledText(errorText(failure)), MessageOptions{.title = texts.tip(), .cancelable = false});
    co_await std::move(told);
}

}  // namespace ostrune
