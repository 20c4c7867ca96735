/*
 * Builds one beginner mode card and keeps it in step with its providers. modeCardInputsProvider
 * folds the mode's state, target and delay into one ModeCardInputs; a watch hands each new value
 * to present(), which stores it, derives the texts and pushes both into the child widgets. The
 * recommendation arrives through a second watch into presentSmart(), which also reads the stored
 * inputs, so present() ends by calling it. A theme change replays both from the stored inputs. The
 * buttons start detached controller tasks or sheets and change no child widget themselves.
 */
#include "pages/beginner_home/mode_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "common/async.h"
#include "custom/beginner/beginner_display.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/beginner/smart_proxy_advice.h"
#include "custom/ui/look/beginner_colors.h"
#include "custom/ui/look/glyph.h"
#include "custom/ui/look/look_line.h"
#include "custom/ui/look/look_paint.h"
#include "custom/ui/look/ostrune_theme.h"
#include "custom/ui/look/panel.h"
#include "custom/ui/look/primary_action.h"
#include "custom/ui/sheets/smart_proxy_color.h"
#include "custom/ui/sheets/smart_proxy_details_sheet.h"
#include "custom/ui/sheets/target_picker.h"
#include "models/group.h"
#include "providers/derived.h"
#include "providers/proxy_selection.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "widgets/material/icon_button.h"
#include "widgets/status/common_circle_loading.h"

namespace ostrune {

namespace {

// Everything a mode card shows but the recommendation, in one value so a card redraws once per
// change.
const rx::ProviderFamily<BeginnerHomeMode, ModeCardInputs> modeCardInputsProvider{
    "modeCardInputsProvider", [](rx::Ref& ref, const BeginnerHomeMode& mode) {
        ModeCardInputs inputs;
        // When isStartProvider is false the && stops there, so a mode counts as active only while
        // that provider holds, whatever beginnerActiveModeProvider says.
        inputs.active = ref.watch(isStartProvider) && ref.watch(beginnerActiveModeProvider) == mode;
        inputs.operation = ref.watch(beginnerHomeOperationNotifier);
        inputs.applyPending = ref.watch(beginnerApplyPendingProvider);
        std::optional<BeginnerProxyTarget> target = ref.watch(beginnerTargetProvider(mode));
        // Without a target there is no group to look up, so target and delay stay empty while
        // active, operation and applyPending are already filled in.
        if (!target)
            return inputs;
        // While the mode is in force the engine may have moved the group to another member:
        // the card names and times that one.
        if (const std::optional<QString> node = ref.watch(beginnerNodeInUseProvider(mode)))
            target->proxyName = *node;
        // Copied out because the selector captures it by value and target itself is moved away
        // further down.
        const QString groupName = target->groupName;
        // The selector narrows the dependency to one group's test URL instead of the whole group
        // list. A group that is not found gives nullopt, the same as a group with no URL of its
        // own.
        const std::optional<QString> testUrl =
            ref.watch(groupsProvider.select([groupName](const QList<Group>& groups) {
                const std::optional<Group> group = GroupsExt::getGroup(groups, groupName);
                return group ? group->testUrl : std::nullopt;
            }));
        // Built after the node in use has replaced proxyName, so the delay belongs to the node the
        // card names. It also has to come before target is moved into inputs.
        inputs.delay = ref.watch(delayProvider(DelayKey{target->proxyName, testUrl}));
        inputs.target = std::move(target);
        return inputs;
    }};

// The style comes from a callback that looks at the widget's theme, not from a value fixed here.
// The default weight of -1 keeps the weight of the text role; a positive one replaces it, as the
// 500 of the name line does.
OstruneLine* modeCardLine(TextStyle TextTheme::*role, int weight = -1) {
    return new OstruneLine([role, weight](const QWidget* w) {
        TextStyle style = AppTheme::of(w).textTheme.*role;
        if (weight > 0)
            style.fontWeight = weight;
        return style;
    });
}

// The tooltip goes through fromUtf8 because callers pass Chinese text, which fromLatin1 would
// garble; icon and object names are plain ASCII.
IconButton* modeCardButton(const char* icon, const char* tooltip, const char* name) {
    auto* button = new IconButton(IconButtonKind::standard, QString::fromLatin1(icon));
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromUtf8(tooltip));
    button->setIconSize(16);
    button->setCompact(true);
    button->setPadding(0, 0);
    button->setFixedSize(30, 30);
    return button;
}

}  // namespace

// ---- badge

_ModeStatusBadge::_ModeStatusBadge(bool active, QWidget* parent)
    : QWidget(parent), _active(active) {
    // A fixed policy makes sizeHint() the exact size the layout gives the badge.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void _ModeStatusBadge::setActive(bool active) {
    if (_active == active)
        return;
    _active = active;
    // The label, and with it sizeHint(), depends on _active, so the layout has to measure again;
    // update() alone would repaint into the old box.
    updateGeometry();
    update();
}

QString _ModeStatusBadge::text() const {
    return _active ? QStringLiteral("已生效") : QStringLiteral("待选择");
}

QSize _ModeStatusBadge::sizeHint() const {
    const TextStyle style = AppTheme::of(this).textTheme.labelSmall;
    const double width = ostrune_look::textWidthOf(text(), style);
    const QFontMetricsF metrics(style.toFont());
    // Fractions are rounded up so the text is not cut, then 8 pixels are added on each side and 4
    // above and below. Text measuring 33.2 by 14.5 gives 34 + 16 = 50 by 15 + 8 = 23.
    return {static_cast<int>(std::ceil(width)) + 16,
            static_cast<int>(std::ceil(metrics.height())) + 8};
}

void _ModeStatusBadge::paintEvent(QPaintEvent*) {
    const OstruneTheme theme = OstruneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = _active ? ostrune_look::withOpacity(theme.accent, 0.15) : theme.panel;
    const QColor ink = _active ? theme.accent : theme.inkMuted;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(ostrune_look::stadiumPath(QRectF(rect())));
    TextStyle style = AppTheme::of(this).textTheme.labelSmall;
    style.color = ink;
    // The 8-pixel inset on both sides is the 16 that sizeHint() adds to the width; change the two
    // together.
    ostrune_look::paintLine(painter, QRectF(rect()).adjusted(8, 0, -8, 0), text(), style);
}

// ---- card

BeginnerModeCard::BeginnerModeCard(BeginnerHomeMode mode, rx::Container& container, QWidget* parent)
    : QWidget(parent), _mode(mode), _container(container) {
    // Daily is tested for and anything else is treated as deep, both here and for the glyph.
    setObjectName(mode == BeginnerHomeMode::daily ? QStringLiteral("dailyModeCard")
                                                  : QStringLiteral("deepModeCard"));
    const OstruneGlyphType glyphType =
        mode == BeginnerHomeMode::daily ? OstruneGlyphType::daily : OstruneGlyphType::deep;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    _glyph = new OstruneGlyph(glyphType, 18);
    header->addWidget(_glyph, 0, Qt::AlignVCenter);
    header->addSpacing(7);
    _name = modeCardLine(&TextTheme::titleMedium, 500);
    _name->setText(beginner::modeLabel(mode));
    // Ignored keeps the text's own width out of the layout, so a long line cannot force the card
    // wider. The stretch of 1 gives the name whatever the badge leaves over.
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    header->addWidget(_name, 1, Qt::AlignVCenter);
    _badge = new _ModeStatusBadge(false);
    header->addWidget(_badge, 0, Qt::AlignVCenter);
    column->addLayout(header);

    column->addSpacing(7);
    _description = modeCardLine(&TextTheme::bodySmall);
    _description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(_description);
    column->addSpacing(9);
    _target = modeCardLine(&TextTheme::bodyMedium);
    _target->setObjectName(QStringLiteral("modeTargetLine"));
    _target->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(_target);
    column->addSpacing(5);
    auto* latency = new QHBoxLayout;
    latency->setContentsMargins(0, 0, 0, 0);
    latency->setSpacing(5);
    _speedGlyph = new OstruneGlyph(OstruneGlyphType::speed, 14);
    latency->addWidget(_speedGlyph, 0, Qt::AlignVCenter);
    _delay = modeCardLine(&TextTheme::bodyMedium);
    _delay->setObjectName(QStringLiteral("modeDelayLine"));
    _delay->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    latency->addWidget(_delay, 1, Qt::AlignVCenter);
    column->addLayout(latency);
    column->addSpacing(3);
    _smart = modeCardLine(&TextTheme::bodySmall);
    _smart->setObjectName(QStringLiteral("modeSmartLine"));
    _smart->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(_smart);
    // Takes up spare height, which keeps the action and the small buttons at the bottom edge of
    // the card.
    column->addStretch(1);

    QPointer<BeginnerModeCard> self(this);
    _primary = new OstrunePrimaryAction(false, {}, glyphType, QString());
    _primary->setObjectName(QStringLiteral("modePrimaryAction"));
    column->addWidget(_primary);
    // The spinner is a child of the action but sits in no layout, so placeSpinner() has to
    // position it by hand.
    _spinner = new CommonCircleLoading(_primary);
    _spinner->setFixedSize(14, 14);
    _spinner->hide();
    // Resizing the action moves its icon, and the filter is how this card hears of it.
    _primary->installEventFilter(this);

    column->addSpacing(7);
    auto* buttonsBox = new QWidget;
    // The buttons are 30 pixels high, which leaves one pixel above and below them.
    buttonsBox->setFixedHeight(32);
    auto* buttons = new QHBoxLayout(buttonsBox);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    _choose = modeCardButton("device_hub", "选择节点", "chooseNode");
    _test = modeCardButton("network_ping", "测速", "testNode");
    _diagnose = modeCardButton("network_check", "智能诊断", "diagnoseNode");
    buttons->addWidget(_choose);
    buttons->addWidget(_test);
    buttons->addWidget(_diagnose);
    buttons->addStretch(1);
    column->addWidget(buttonsBox);

    connect(_choose, &QAbstractButton::clicked, this, [this] { choose(); });
    connect(_test, &QAbstractButton::clicked, this, [this] {
        auto controller = _container.read(beginnerHomeControllerProvider);
        detach(controller->testTarget(_mode), QStringLiteral("mode card test"));
    });
    connect(_diagnose, &QAbstractButton::clicked, this, [this] {
        detach(showSmartProxyDetails(this, _mode), QStringLiteral("smart diagnosis"));
    });

    _panel = new OstrunePanel(body, false, false, QMargins(11, 11, 11, 11));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_panel);

    // present() sets concrete colours on the children, so a new theme reaches them only by
    // presenting the stored inputs again. This and the watches come last because their callbacks
    // dereference the widgets created above.
    ostrune_look::followTheme(this, [this] {
        present(_inputs);
        presentSmart();
    });
    rx::watch(this, container, modeCardInputsProvider(mode),
              [this](const ModeCardInputs& inputs) { present(inputs); });
    rx::watch(this, container, beginnerSmartRecommendationProvider(mode),
              [this](const auto&) { presentSmart(); });
}

void BeginnerModeCard::present(const ModeCardInputs& inputs) {
    // On a theme change the argument is a reference to _inputs itself, and this becomes a harmless
    // self-assignment. Storing comes first because presentSmart() takes the target from _inputs.
    _inputs = inputs;
    _texts = beginner::modeCardTexts(_mode, inputs.active, inputs.operation, inputs.applyPending,
                                     inputs.target);
    const OstruneTheme theme = OstruneTheme::of(this);
    const ColorScheme& scheme = AppTheme::of(this).colorScheme;
    _panel->setActive(inputs.active);
    _glyph->setColor(inputs.active ? theme.accent : scheme.color(&ColorRoles::primary));
    _glyph->setActive(inputs.active);
    _badge->setActive(inputs.active);
    _description->setText(_texts.description);
    _description->setColor(scheme.color(&ColorRoles::onSurfaceVariant));
    _target->setText(_texts.targetLine);
    // One colour serves both the delay text and the speed glyph, so the two cannot disagree.
    const QColor delayColor = beginner::delayColor(this, inputs.delay);
    _delay->setText(beginner::delayText(inputs.delay));
    _delay->setColor(delayColor);
    _speedGlyph->setColor(delayColor);

    _primary->setActive(inputs.active);
    _primary->setLabel(_texts.actionLabel);
    // While an operation runs the spinner stands in for the icon. placeSpinner() must follow
    // setVisible(), since it returns early for a spinner that is not visible.
    _primary->setIconHidden(_texts.running);
    _spinner->setVisible(_texts.running);
    placeSpinner();
    QPointer<BeginnerModeCard> self(this);
    if (_texts.enabled) {
        // The handler holds a guarded pointer and does nothing once the card is gone. The
        // controller is read when the action is pressed, not when the handler is installed.
        _primary->setOnPressed([self] {
            if (!self)
                return;
            auto controller = self->_container.read(beginnerHomeControllerProvider);
            detach(controller->applyMode(self->_mode, beginnerTargetPicker(self)),
                   QStringLiteral("mode card enable"));
        });
    } else {
        // An empty function replaces the handler of an earlier call, which would otherwise stay
        // installed while the action is not allowed.
        _primary->setOnPressed({});
    }
    _choose->setEnabled(_texts.enabled);
    // Testing has a flag of its own, so it can be allowed or blocked independently of the other
    // actions.
    _test->setEnabled(_texts.testEnabled);
    _diagnose->setEnabled(_texts.enabled);
    // The advice line names the target too.
    presentSmart();
}

// Runs both when the recommendation changes and when the inputs do, because the text is made from
// the two together.
void BeginnerModeCard::presentSmart() {
    const auto value = _container.read(beginnerSmartRecommendationProvider(_mode));
    _smart->setText(beginner::smartProxyText(value, _inputs.target));
    const auto* recommendation = value.valueOrNull();
    // A null from valueOrNull() becomes an empty optional, so the colour is still set when there
    // is no recommendation. Spelling out the type gives both branches of the conditional a common
    // one.
    _smart->setColor(smartProxyColor(
        this, recommendation ? *recommendation : std::optional<SmartProxyRecommendation>{}));
}

bool BeginnerModeCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _primary && event->type() == QEvent::Resize)
        placeSpinner();
    // The event is only observed: the base implementation returns false, so the action still
    // handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void BeginnerModeCard::placeSpinner() {
    if (!_spinner->isVisible())
        return;
    const QRectF icon = _primary->iconRect();
    // The 7 is half of the 14-pixel spinner, which centres it on the icon. An icon centred at (30,
    // 20) puts the spinner's corner at (23, 13).
    _spinner->move(static_cast<int>(icon.center().x() - 7),
                   static_cast<int>(icon.center().y() - 7));
}

void BeginnerModeCard::choose() {
    QPointer<BeginnerModeCard> self(this);
    const BeginnerHomeMode mode = _mode;
    // The lambda captures nothing and takes its values as parameters, because those are copied
    // into the coroutine frame. Captures would live in the temporary lambda object, which is
    // destroyed while the coroutine still waits for the picker.
    detach(
        [](QPointer<BeginnerModeCard> self, BeginnerHomeMode mode) -> QCoro::Task<> {
            auto picking = showBeginnerTargetPicker(self, mode);
            const std::optional<BeginnerProxyTarget> picked = co_await std::move(picking);
            // The card may be destroyed while the picker is open, so self is checked after the
            // wait. An empty result saves nothing and leaves the stored target as it was.
            if (!self || !picked)
                co_return;
            self->_container.read(beginnerHomeControllerProvider)->saveTarget(mode, *picked);
        }(self, mode),
        QStringLiteral("mode card choose"));
}

}  // namespace ostrune
