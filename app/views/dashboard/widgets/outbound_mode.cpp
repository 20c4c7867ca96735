/*
 * Lets the user pick one of three outbound modes, either from radio rows or from a more compact
 * sliding switch. Both cards send a choice through the same static handler to the set-up action,
 * and both watch the mode in patchClashConfigProvider to follow changes made elsewhere. The stored
 * mode is the truth: when the action has finished, the card that started it reads the store again,
 * so a choice that was not kept disappears from view.
 */
#include "views/dashboard/widgets/outbound_mode.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "actions/setup_action.h"
#include "common/async.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/measure.h"
#include "theme/num_ext_scale.h"
#include "widgets/list/list_item.h"
#include "widgets/material/radio_group.h"
#include "widgets/tab_bar/common_tab_bar.h"

namespace ostrune {

namespace {

// The order here is the order on screen in both cards, and resizeEvent divides the height by three
// to match this count.
const QList<Mode> kModes{Mode::rule, Mode::global, Mode::direct};

Mode storedMode() {
    return globalState().container().read(patchClashConfigProvider).mode;
}

// Narrows the configuration to its mode, so the watchers receive a Mode and need not know the rest
// of the settings.
auto modeSelection() {
    return patchClashConfigProvider.select(
        [](const PatchClashConfig& config) { return config.mode; });
}

// The strip under the switch: the mode's colour at half strength.
class ModeStrip final : public QWidget {
public:
    // Halves the alpha of the given colour, so an opaque colour ends at 0.5 and one at 0.6 ends at
    // 0.3. color() returns this weakened colour, not the one passed in.
    void setColor(const QColor& colour) {
        _colour = colour;
        _colour.setAlphaF(colour.alphaF() * 0.5);
        update();
    }
    QColor color() const { return _colour; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _colour); }

private:
    QColor _colour;
};

}  // namespace

QString OutboundMode::modeText(Mode mode, const QObject* context) {
    const QString name = enumName(mode);
    const QString text = viewText(context, name);
    return text.isEmpty() ? name : text;
}

void OutboundMode::_handleChangeMode(Mode mode, QWidget* shownBy) {
    // The card can be destroyed while the change is still running; the guarded pointer then turns
    // null and both casts below yield null.
    QPointer<QWidget> view(shownBy);
    // The mode and the view are parameters rather than captures: a coroutine copies its parameters
    // into its frame, while the lambda object itself is gone once this statement ends.
    detach(
        [](Mode mode, QPointer<QWidget> view) -> QCoro::Task<> {
            // Held in a local so that the action stays alive across the suspension below.
            std::shared_ptr<SetupAction> action =
                globalState().container().read(setupActionProvider.notifier());
            auto changing = action->changeMode(mode);
            co_await std::move(changing);
            // The handler serves two unrelated card types, so the type is found at run time; at
            // most one of the two casts succeeds.
            if (auto* radio = qobject_cast<OutboundMode*>(view.data()))
                radio->showStored();
            if (auto* sliding = qobject_cast<OutboundModeV2*>(view.data()))
                sliding->showStored();
        }(mode, view),
        QStringLiteral("changeMode"));
}

OutboundMode::OutboundMode(QWidget* parent)
    : DashboardCard(2, parent), _group(std::make_unique<RadioGroup<Mode>>()) {
    setObjectName(QStringLiteral("outboundMode"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(0);
    // The group is provided on the body that becomes the parent of the rows; the card keeps
    // ownership through _group.
    RadioGroupScope<Mode>::provide(body, _group.get());
    _group->setOnChanged([this](std::optional<Mode> mode) {
        if (mode) {
            _handleChangeMode(*mode, this);
        } else {
            // The selected radio pressed again keeps its mode.
            showStored();
        }
    });
    const int left = qRound(NumExt::ap(12));
    const int right = qRound(NumExt::ap(16));
    for (Mode mode : kModes) {
        TextStyle style = AppTheme::of(this).textTheme.bodyMedium;
        style.fontWeight = 500;
        auto* title = new QLabel(modeText(mode, this));
        title->setTextFormat(Qt::PlainText);
        title->setFont(style.toFont());
        auto* row = new ListItem(
            ListItemProps{.key = enumName(mode),
                          .title = title,
                          .contentPadding = QMargins(left, 0, right, 0),
                          .horizontalTitleGap = 8,
                          .minVerticalPadding = 0,
                          .minHeight = qRound(currentMeasure().bodyMediumHeight() + 16)},
            RadioDelegate<Mode>{.value = mode,
                                .onTap = [this, mode] { _handleChangeMode(mode, this); }});
        row->setObjectName(enumName(mode));
        column->addWidget(row);
        _rows << row;
    }
    column->addStretch(1);
    // No splash, highlight or hover: the card itself does nothing when tapped.
    setBody(body,
            Info{viewText(this, QStringLiteral("outboundMode")), QStringLiteral("call_split")});
    rx::watch(this, globalState().container(), modeSelection(),
              [this](const Mode& mode) { _group->setValue(mode); });
}

// Defined here because the header only forward-declares RadioGroup, and destroying the unique_ptr
// needs the complete type.
OutboundMode::~OutboundMode() = default;

void OutboundMode::showStored() {
    _group->setValue(storedMode());
}

void OutboundMode::resizeEvent(QResizeEvent* event) {
    DashboardCard::resizeEvent(event);
    // A resize that comes before the rows exist has nothing to adjust, and first() must not be
    // called on an empty list.
    if (_rows.isEmpty())
        return;
    const QWidget* body = _rows.first()->parentWidget();
    // The 24 is the column's top and bottom margin of 12 each. With a body 120 high, 96 remain and
    // each row gets 32, unless the text height plus 16 is smaller; a body under 24 gives 0.
    const double available = std::max(0, body->height() - 24);
    const int minHeight = qRound(std::min(available / 3, currentMeasure().bodyMediumHeight() + 16));
    for (ListItem* row : _rows)
        row->setMinimumHeight(minHeight);
}

OutboundModeV2::OutboundModeV2(QWidget* parent) : DashboardCard(1, parent) {
    setObjectName(QStringLiteral("outboundModeV2"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* barBox = new QWidget;
    auto* barLayout = new QVBoxLayout(barBox);
    barLayout->setContentsMargins(12, 12, 12, 12);
    // Read before the tab bar is made, because the bar takes it as its first selection.
    _mode = storedMode();
    CommonTabBar<Mode>::Segments segments;
    for (Mode mode : kModes)
        segments.append({mode, OutboundMode::modeText(mode, this)});
    _tabBar = new CommonTabBar<Mode>(
        segments, _mode, [this](const Mode& mode) { OutboundMode::_handleChangeMode(mode, this); },
        QColor());
    _tabBar->setObjectName(QStringLiteral("modeTabBar"));
    // The segments' box; the bar keeps its own segment height and stands centred in it.
    _segmentBox = new QWidget;
    _segmentBox->setObjectName(QStringLiteral("segmentBox"));
    const double h = getWidgetHeight(1);
    // Takes off the strip's height and the two margins of 12 around the bar: a card height of 100
    // with a strip of 8 leaves 68. The lower bound of 0 keeps the fixed height from going
    // negative.
    _segmentBox->setFixedHeight(std::max(0, qRound(h - NumExt::ap(8) - 24)));
    auto* segmentLayout = new QVBoxLayout(_segmentBox);
    segmentLayout->setContentsMargins(0, 0, 0, 0);
    segmentLayout->addStretch(1);
    segmentLayout->addWidget(_tabBar);
    segmentLayout->addStretch(1);
    barLayout->addWidget(_segmentBox, 1, Qt::AlignVCenter);
    column->addWidget(barBox, 1);
    auto* strip = new ModeStrip;
    strip->setObjectName(QStringLiteral("modeStrip"));
    strip->setFixedHeight(qRound(NumExt::ap(8)));
    // Kept as a plain QWidget since ModeStrip is local to this source file; restyle casts it back
    // statically, so nothing but a ModeStrip may be stored here.
    _strip = strip;
    column->addWidget(strip);
    setBody(body);
    // Set up after the bar and the strip exist, because restyle dereferences both.
    rx::watch(this, globalState().container(), modeSelection(), [this](const Mode& mode) {
        _mode = mode;
        restyle();
    });
}

QColor OutboundModeV2::thumbColor(Mode mode) const {
    const ColorScheme& scheme = AppTheme::of(this).colorScheme;
    // Rule leaves the switch and takes the secondary container colour at the end, as would a value
    // outside the listed cases.
    switch (mode) {
        case Mode::global:
            return currentCommonTheme().darken3PrimaryContainer();
        case Mode::direct:
            return scheme.color(&ColorRoles::tertiaryContainer);
        case Mode::rule:
            break;
    }
    return scheme.color(&ColorRoles::secondaryContainer);
}

// Pairs with thumbColor: each mode gets the "on" colour of the same container family, so a change
// in one switch needs the same change in the other.
QColor OutboundModeV2::_getTextColor(Mode mode) const {
    const ColorScheme& scheme = AppTheme::of(this).colorScheme;
    switch (mode) {
        case Mode::global:
            return scheme.color(&ColorRoles::onPrimaryContainer);
        case Mode::direct:
            return scheme.color(&ColorRoles::onTertiaryContainer);
        case Mode::rule:
            break;
    }
    return scheme.color(&ColorRoles::onSecondaryContainer);
}

void OutboundModeV2::showStored() {
    _mode = storedMode();
    restyle();
}

// Selection, thumb and strip are all derived from _mode, so whoever changes _mode has to call this
// afterwards.
void OutboundModeV2::restyle() {
    _tabBar->setSelected(_mode);
    _tabBar->setThumbColor(thumbColor(_mode));
    static_cast<ModeStrip*>(_strip)->setColor(thumbColor(_mode));
}

}  // namespace ostrune
