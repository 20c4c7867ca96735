/*
 * Shows the state of the core as a chip and lets the user restart it. The button watches the
 * status and puts a newly made chip in its fade box for each value that arrives. A click starts a
 * detached task that reads the status afresh, asks for confirmation and then restarts the core.
 * The chip paints its own shape, icon and label, while the ring of the connecting state is a child
 * widget laid over it.
 */
#include "views/dashboard/core_status_button.h"

#include <QHBoxLayout>
#include <QPainter>

#include "actions/core_action.h"
#include "actions/global_state.h"
#include "actions/ui_services.h"
#include "common/async.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/color/app_colors.h"
#include "theme/color/blend.h"
#include "theme/common_theme.h"
#include "theme/material_icon.h"
#include "theme/measure.h"
#include "views/dashboard/dashboard_cards.h"
#include "widgets/material/circular_progress.h"
#include "widgets/motion/fade_boxes.h"

namespace ostrune {

namespace {

constexpr double kIconSize = 20;
constexpr int kGap = 8;

// The name of the enum value doubles as the key of its text.
QString statusLabel(CoreStatus status, const QObject* context) {
    return viewText(context, enumName(status));
}

}  // namespace

CoreStatusButton::CoreStatusButton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("coreStatusButton"));
    setToolTip(viewText(this, QStringLiteral("coreStatus")));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _box = new FadeScaleBox;
    layout->addWidget(_box);
    rx::watch(this, globalState().container(), coreStatusProvider,
              [this](const CoreStatus& status) { present(status); });
}

QAbstractButton* CoreStatusButton::currentButton() const {
    return qobject_cast<QAbstractButton*>(_box->currentChild());
}

void CoreStatusButton::present(CoreStatus status) {
    _status = status;
    auto* chip = new CoreStatusChip(status);
    chip->setToolTip(toolTip());
    // The task takes nothing from the chip, so it can go on when a change of status replaces the
    // chip while the question is still open.
    connect(chip, &QAbstractButton::clicked, chip,
            [] { detach(_handleConnection(), QStringLiteral("core status")); });
    _box->setChild(chip, enumName(status));
    // The box follows the new chip's size: 32 by 32 when connected, wider when there is a label.
    _box->setFixedSize(chip->sizeHint());
}

QCoro::Task<> CoreStatusButton::_handleConnection() {
    rx::Container& container = globalState().container();
    const CoreStatus status = container.read(coreStatusProvider);
    if (status == CoreStatus::connecting)
        co_return;
    // A connected core gets the text for a forced restart, a disconnected one the plain question.
    const QString key = status == CoreStatus::connected ? QStringLiteral("forceRestartCoreTip")
                                                        : QStringLiteral("restartCoreTip");
    auto asking = globalState().showMessage(styledText(viewText(nullptr, key)));
    const std::optional<bool> confirmed = co_await std::move(asking);
    // An answer without a value compares unequal to true, so it counts as a refusal, just like
    // false.
    if (confirmed != true)
        co_return;
    // The shared pointer keeps the action alive until the awaited restart has ended.
    std::shared_ptr<CoreAction> action = container.read(coreActionProvider.notifier());
    auto restarting = action->restartCore(false);
    co_await std::move(restarting);
}

CoreStatusChip::CoreStatusChip(CoreStatus status, QWidget* parent)
    : QAbstractButton(parent), _status(status) {
    setObjectName(enumName(status));
    setCursor(Qt::PointingHandCursor);
    // The connected chip has no label: its size leaves no room for one and painting stops after
    // the check.
    if (status != CoreStatus::connected)
        setText(statusLabel(status, this));
    if (status == CoreStatus::connecting) {
        auto* ring = new CircularProgress(this);
        ring->setStrokeWidth(3);
        _ring = ring;
    }
}

// This height is also the side of the square that holds the leading icon or ring.
double CoreStatusChip::lineHeight() const {
    return currentMeasure().bodyMediumHeight();
}

QSize CoreStatusChip::sizeHint() const {
    if (_status == CoreStatus::connected)
        return {32, 32};
    const TextStyle style = AppTheme::of(this).textTheme.labelLarge;
    const double textWidth =
        currentMeasure().computeTextSize(TextElement{.data = text(), .style = style}).width();
    // Padding, leading square, gap, text, padding: a line height of 20 and a text 60 wide give 12
    // + 20 + 8 + 60 + 12 = 112.
    return {qRound(12 + lineHeight() + kGap + textWidth + 12), 32};
}

QColor CoreStatusChip::background() const {
    const ColorScheme& scheme = AppTheme::of(this).colorScheme;
    switch (_status) {
        case CoreStatus::connected:
            return QColor::fromRgba(
                harmonize(AppColors::green, scheme.color(&ColorRoles::primary).rgba()));
        case CoreStatus::disconnected:
            return scheme.color(&ColorRoles::error);
        case CoreStatus::connecting:
            // Connecting shares the primary colour returned after the switch.
            break;
    }
    return scheme.color(&ColorRoles::primary);
}

QColor CoreStatusChip::foreground() const {
    const ColorScheme& scheme = AppTheme::of(this).colorScheme;
    if (_status == CoreStatus::disconnected)
        return scheme.color(&ColorRoles::onError);
    return scheme.color(&ColorRoles::onPrimary);
}

void CoreStatusChip::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // Only the connecting chip has a ring; for the others the cast of null gives null and nothing
    // is placed.
    if (auto* ring = qobject_cast<CircularProgress*>(_ring)) {
        const int side = qRound(lineHeight());
        ring->setDiameter(side - 4);
        ring->setColor(foreground());
        // The ring sits 2 inside the leading square on each side: with a line height of 20 in a
        // chip 32 high it is 16 wide, at x 14 and y 8.
        ring->setGeometry(12 + 2, (height() - side) / 2 + 2, side - 4, side - 4);
    }
}

void CoreStatusChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // Half the height as radius turns the square connected chip into a circle and a wider one into
    // a stadium.
    const double radius = box.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(background());
    painter.drawRoundedRect(box, radius, radius);
    // A layer of the foreground colour marks hover and press; while both hold, the stronger
    // pressed value is used.
    if (isDown() || underMouse()) {
        QColor layer = foreground();
        layer.setAlphaF(isDown() ? 0.1 : 0.08);
        painter.setBrush(layer);
        painter.drawRoundedRect(box, radius, radius);
    }
    const QColor fg = foreground();
    if (_status == CoreStatus::connected) {
        MaterialIcon::paint(painter, box, QStringLiteral("check"), kIconSize, fg);
        return;
    }
    const double side = lineHeight();
    // When connecting, this square stays unpainted, as the ring child draws there, but the label
    // is still placed after it.
    const QRectF lead(12, (height() - side) / 2, side, side);
    if (_status == CoreStatus::disconnected)
        MaterialIcon::paint(painter, lead, QStringLiteral("restart_alt"), side, fg);
    TextStyle style = AppTheme::of(this).textTheme.labelLarge;
    style.color = fg;
    const LaidOutText label =
        currentMeasure().computeText(TextElement{.data = text(), .style = style, .maxLines = 1});
    label.paint(painter, QPointF(lead.right() + kGap, (height() - label.size().height()) / 2), fg);
}

}  // namespace ostrune
