#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

namespace ostrune {

class ColorNotifier;
class CommonDialog;
class FilledButton;
class Palette;
class PrimaryColorBox;

// Whether two ARGB colours have the same red, green and blue, whatever their alpha.
bool sameRgb(qint64 a, qint64 b);

// The colour wheel of the theme page: picks a colour, starting from the current seed colour (or
// the first of the list) at full opacity, and closes with it as an opaque 0xAARRGGBB value.
class PaletteDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWheelSide = 250;

    explicit PaletteDialog(QWidget* parent = nullptr);

    ColorNotifier* color() const { return _color; }
    Palette* palette() const { return _palette; }
    CommonDialog* frame() const { return _frame; }
    QWidget* confirmButton() const { return _confirm; }
    QWidget* cancelButton() const { return _cancel; }
    // The filled button that names the colour.
    FilledButton* preview() const { return _preview; }

private:
    void showColor();

    ColorNotifier* _color;
    Palette* _palette = nullptr;
    CommonDialog* _frame = nullptr;
    QWidget* _previewSlot = nullptr;
    FilledButton* _preview = nullptr;
    QWidget* _confirm = nullptr;
    QWidget* _cancel = nullptr;
};

// Shows the dialog; the picked colour, or none when cancelled or dismissed.
QCoro::Task<std::optional<qint64>> showPaletteDialog();

}  // namespace ostrune
