/*
 * Lets the user pick one colour on a wheel and hands it back as an opaque number. The notifier,
 * seeded from the stored theme settings, is the shared state: the wheel is built on it, its change
 * signal refreshes the preview, and confirming reads it. showPaletteDialog opens the dialog and
 * waits for its route to be popped; only the confirm button pops it with a value.
 */
#include "views/theme/palette_dialog.h"

#include <QVBoxLayout>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "providers/settings.h"
#include "rx/container.h"
#include "theme/color_scheme.h"
#include "widgets/color_wheel/color_notifier.h"
#include "widgets/color_wheel/palette.h"
#include "widgets/common/primary_color_box.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/material/material_button.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

namespace {

constexpr qint64 kFallbackColor = 0xFFD8C0C3;

// The chosen colour wins over the list, and the fallback serves when neither exists. With nothing
// chosen and a list starting with 0x80112233, the wheel starts at 0xFF112233.
QColor startColor() {
    const ThemeProps props = globalState().container().read(themeSettingProvider);
    qint64 seed = kFallbackColor;
    if (props.primaryColor)
        seed = *props.primaryColor;
    else if (!props.primaryColors.isEmpty())
        seed = props.primaryColors.first();
    // Full opacity, whatever an older version stored.
    return QColor::fromRgb(QRgb(quint32(seed) | 0xFF000000u));
}

}  // namespace

// The mask drops the alpha byte, so 0xFFD8C0C3 and 0x00D8C0C3 count as equal.
bool sameRgb(qint64 a, qint64 b) {
    return (quint32(a) & 0x00FFFFFFu) == (quint32(b) & 0x00FFFFFFu);
}

PaletteDialog::PaletteDialog(QWidget* parent)
    : QWidget(parent), _color(new ColorNotifier(startColor(), this)) {
    setObjectName(QStringLiteral("PaletteDialog"));
    const AppLocalizations texts;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    _palette = new Palette(_color);
    _palette->setFixedSize(kWheelSide, kWheelSide);
    column->addWidget(_palette, 0, Qt::AlignHCenter);
    _previewSlot = new QWidget;
    auto* slotLayout = new QVBoxLayout(_previewSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_previewSlot, 0, Qt::AlignHCenter);
    // Needs the slot's layout, which it fills. The signal reports later changes only, so the first
    // preview has to be made here.
    showColor();
    connect(_color, &ColorNotifier::changed, this, [this] { showColor(); });

    auto* cancel = new TextButton(texts.cancel());
    cancel->setObjectName(QStringLiteral("PaletteCancel"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { Navigator::popRouteOf(this); });
    auto* confirm = new TextButton(texts.confirm());
    confirm->setObjectName(QStringLiteral("PaletteConfirm"));
    connect(confirm, &QAbstractButton::clicked, this, [this] {
        // Widening from an unsigned 32-bit number keeps the result positive; a signed one would
        // fill the upper half with ones. The std::any then holds a qint64, the type
        // showPaletteDialog asks for.
        const qint64 value = qint64(quint32(_color->value().rgb()) | 0xFF000000u);
        Navigator::popRouteOf(this, std::any(value));
    });
    _cancel = cancel;
    _confirm = confirm;
    _frame =
        new CommonDialog(globalState().container(), texts.palette(), content, {cancel, confirm});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
}

void PaletteDialog::showColor() {
    const QColor colour = _color->value();
    const QString name = ColorExtension::hex(colour);
    // On the first call there is no preview yet. Later, a change that leaves the name the same
    // keeps the present box.
    if (_preview && _preview->text() == name)
        return;
    // The preview takes the scheme of the colour: a new box for each colour.
    QLayout* slotLayout = _previewSlot->layout();
    while (QLayoutItem* item = slotLayout->takeAt(0)) {
        if (QWidget* old = item->widget())
            old->deleteLater();
        // takeAt hands over the layout item but does not free its widget, so the two are released
        // separately.
        delete item;
    }
    _preview = new FilledButton(name);
    _preview->setObjectName(QStringLiteral("PalettePreview"));
    slotLayout->addWidget(
        new PrimaryColorBox(globalState().container(), QRgb(colour.rgb() | 0xFF000000u), _preview));
}

QCoro::Task<std::optional<qint64>> showPaletteDialog() {
    auto shown = showCommonDialog<qint64>([] { return new PaletteDialog; });
    co_return co_await std::move(shown);
}

}  // namespace ostrune
