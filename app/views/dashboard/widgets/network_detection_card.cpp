/*
 * Shows the result of the network check as a flag and an address, with a button that explains the
 * check. The constructor lays out two fixed places, the slot before the title and the fading box
 * at the bottom, and present() refills both from each state of networkDetectionProvider. The last
 * state is kept so that restyle() can run present() again with the new theme's colours and fonts.
 */
#include "views/dashboard/widgets/network_detection_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "actions/ui_services.h"
#include "common/async.h"
#include "providers/network_detection.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/font_registry.h"
#include "theme/material_icon.h"
#include "theme/num_ext_scale.h"
#include "theme/tooltip_text.h"
#include "views/dashboard/widgets/intranet_ip.h"
#include "widgets/material/icon_button.h"
#include "widgets/motion/fade_boxes.h"

namespace ostrune {

namespace {

// The fixed red of the failed check.
constexpr QRgb kTimeoutRed = 0xFFF44336;

}  // namespace

NetworkDetectionCard::NetworkDetectionCard(QWidget* parent) : DashboardCard(1, parent) {
    setObjectName(QStringLiteral("networkDetection"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    const QMarginsF insets = baseInfoEdgeInsets();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QWidget;
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(qRound(insets.left()), qRound(insets.top()), qRound(insets.right()), 0);
    row->setSpacing(0);
    _flagSlot = new QWidget;
    auto* flagLayout = new QHBoxLayout(_flagSlot);
    flagLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_flagSlot);
    row->addSpacing(8);
    // The style is empty here; restyle() fills it in and finds the title by its object name, so
    // the two names must match.
    auto* title = new TooltipText(TextElement{
        .data = viewText(this, QStringLiteral("networkDetection")), .style = {}, .maxLines = 1});
    title->setObjectName(QStringLiteral("detectionTitle"));
    row->addWidget(title, 1);
    row->addSpacing(2);
    auto* info = new IconButton(IconButtonKind::standard, QStringLiteral("info_outline"));
    info->setObjectName(QStringLiteral("detectionInfo"));
    info->setIconSize(NumExt::ap(16));
    info->setPadding(0, 0);
    info->setToolTip(viewText(this, QStringLiteral("tip")));
    connect(info, &QAbstractButton::clicked, this, [this] {
        MessageOptions options{.title = viewText(this, QStringLiteral("tip")), .cancelable = false};
        // The coroutine lambda captures nothing and takes its data as parameters by value. Those
        // are copied into the coroutine's frame, whereas captures would live in the temporary
        // lambda and be gone after the first suspension.
        detach(
            [](StyledText text, MessageOptions options) -> QCoro::Task<> {
                auto shown = globalState().showMessage(std::move(text), std::move(options));
                co_await std::move(shown);
            }(styledText(viewText(this, QStringLiteral("detectionTip"))), options),
            QStringLiteral("detection tip"));
    });
    _info = info;
    row->addWidget(info);
    // A fixed height keeps the title in place when the slot changes between the icon and a flag of
    // another height.
    top->setFixedHeight(qRound(currentMeasure().titleMediumHeight() + 16 + insets.top()));
    column->addWidget(top);
    column->addStretch(1);

    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(qRound(insets.left()), 0, qRound(insets.right()),
                                     qRound(insets.bottom()));
    _value = new FadeThroughBox(Qt::AlignLeft | Qt::AlignVCenter);
    bottomLayout->addWidget(cardValueLine(_value));
    column->addWidget(bottom);
    setBody(body);

    // Comes last because present() uses both _flagSlot and _value.
    rx::watch(this, globalState().container(), networkDetectionProvider,
              [this](const NetworkDetectionState& state) { present(state); });
}

// Maps each letter to its regional indicator symbol, a pair of which is drawn as a flag. "de"
// becomes "DE": D is 3 after A and gives 0x1F1E9, E is 4 after and gives 0x1F1EA. A code that is
// not two letters from A to Z comes back as it was passed, in its own case, and is shown as text.
QString NetworkDetectionCard::_countryCodeToEmoji(const QString& countryCode) {
    const QString code = countryCode.toUpper();
    if (code.size() != 2)
        return countryCode;
    char32_t points[2];
    for (int i = 0; i < 2; ++i) {
        const QChar letter = code[i];
        if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
            return countryCode;
        points[i] = char32_t{0x1F1E6} + static_cast<char32_t>(letter.unicode() - u'A');
    }
    return QString::fromUcs4(points, 2);
}

void NetworkDetectionCard::present(const NetworkDetectionState& state) {
    _state = state;
    // The top row's leading place: the flag, or the icon while no address is known.
    for (QWidget* old : _flagSlot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // deleteLater() acts only once control is back in the event loop. Until then the old
        // widget is still in the layout, and hiding it keeps it from taking room beside the new
        // one.
        old->hide();
        old->deleteLater();
    }
    const AppTheme& theme = AppTheme::of(this);
    const QColor variant = theme.colorScheme.color(&ColorRoles::onSurfaceVariant);
    QWidget* leading = nullptr;
    if (state.ipInfo) {
        TextStyle style = TextStyleExtension::toLight(theme.textTheme.titleMedium);
        // The theme's text font may lack flag glyphs, so the emoji family is set for this text
        // alone.
        style.fontFamily = FontRegistry::emojiFamily();
        auto* flag = new TooltipText(TextElement{
            .data = _countryCodeToEmoji(state.ipInfo->countryCode), .style = style, .maxLines = 1});
        flag->setObjectName(QStringLiteral("detectionFlag"));
        leading = flag;
    } else {
        auto* icon = new MaterialIcon(QStringLiteral("network_check"), 24);
        icon->setColor(variant);
        icon->setObjectName(QStringLiteral("detectionIcon"));
        leading = icon;
    }
    _flagSlot->layout()->addWidget(leading);

    // A known address wins over isLoading, so it stays visible while a new check runs. The loader
    // appears only when loading without an address, and having neither counts as a timeout.
    if (state.ipInfo) {
        _value->setChild(cardValueText(state.ipInfo->ip, this),
                         QStringLiteral("ip:") + state.ipInfo->ip);
    } else if (state.isLoading) {
        _value->setChild(cardLoader(), QStringLiteral("loading"));
    } else {
        TextStyle style = TextStyleExtension::adjustSize(theme.textTheme.bodyMedium, 1);
        // This red does not come from the colour scheme, so it is the same in light and dark
        // themes.
        style.color = QColor::fromRgba(kTimeoutRed);
        _value->setChild(new TooltipText(TextElement{
                             .data = QStringLiteral("Timeout"), .style = style, .maxLines = 1}),
                         QStringLiteral("timeout"));
    }
}

void NetworkDetectionCard::restyle() {
    const AppTheme& theme = AppTheme::of(this);
    const QColor variant = theme.colorScheme.color(&ColorRoles::onSurfaceVariant);
    if (auto* title = findChild<TooltipText*>(QStringLiteral("detectionTitle"))) {
        TextElement element = title->element();
        element.style = theme.textTheme.titleSmall;
        element.style.color = variant;
        title->setElement(std::move(element));
    }
    // Rebuilds the flag or icon and hands the value box a new child, as their styles are set only
    // when they are created. The title is handled above because present() does not touch it.
    present(_state);
}

}  // namespace ostrune
