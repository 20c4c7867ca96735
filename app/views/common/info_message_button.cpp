/*
 * Paints a round icon button in the theme's error colour and opens its message in a dialog when
 * clicked. The same text serves as tooltip and dialog body, and one scaled glyph size drives both
 * the size hint and the painting.
 */
#include "views/common/info_message_button.h"

#include <QPainter>
#include <cmath>

#include "actions/global_state.h"
#include "actions/ui_services.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "theme/num_ext_scale.h"

namespace ostrune {

namespace {

// Takes message by value so that the suspended coroutine holds its own copy, even if the button is
// deleted while the dialog is open.
QCoro::Task<> showInfoButtonMessage(QString message) {
    // Cancel and Confirm both only close it.
    auto shown = globalState().showMessage(styledText(message),
                                           MessageOptions{.title = AppLocalizations().tip()});
    co_await std::move(shown);
}

}  // namespace

InfoMessageButton::InfoMessageButton(QString message, double size, QWidget* parent)
    : QAbstractButton(parent), _message(std::move(message)), _size(size) {
    setObjectName(QStringLiteral("InfoMessageButton"));
    // Makes Qt repaint on enter and leave, which the underMouse() tint in paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setToolTip(_message);
    connect(this, &QAbstractButton::clicked, this, [this] {
        detach(showInfoButtonMessage(_message), QStringLiteral("InfoMessageButton"));
    });
}

double InfoMessageButton::glyphSize() const {
    return NumExt::ap(_size);
}

// Rounds up so that a fractional glyph is not cut: 22.5 gives 23 + 8 = 31 a side.
QSize InfoMessageButton::sizeHint() const {
    // Compact: 4 around the glyph.
    const int side = static_cast<int>(std::ceil(glyphSize())) + 8;
    return {side, side};
}

void InfoMessageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor error = QColor::fromRgba(AppTheme::of(this).colorScheme.roles.error);
    if (isDown() || underMouse()) {
        QColor layer = error;
        // Pressed wins over hovered, with the stronger tint.
        layer.setAlphaF(isDown() ? 0.12 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawEllipse(QRectF(rect()));
    }
    MaterialIcon::paint(painter, QRectF(rect()), QStringLiteral("info"), glyphSize(), error);
}

}  // namespace ostrune
