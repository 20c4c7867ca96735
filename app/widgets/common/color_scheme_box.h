#pragma once

#include <QRgb>
#include <QWidget>
#include <functional>
#include <optional>

namespace ostrune {

namespace rx {
class Container;
}  // namespace rx

class CommonCard;
class PrimaryColorBox;

// A square tile previewing the scheme of a primary colour, selectable. Without a colour (the
// choice that follows the system) it carries a colour-picker mark in its corner.
class ColorSchemeBox final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 8;
    static constexpr int kPickerSize = 20;
    static constexpr int kPickerInset = 4;

    ColorSchemeBox(rx::Container& container, std::optional<QRgb> primaryColor, bool isSelected,
                   std::function<void()> onPressed, QWidget* parent = nullptr);

    CommonCard* card() const { return _card; }
    PrimaryColorBox* colorBox() const { return _colorBox; }
    // The colour-picker mark, or null when the box has a colour.
    QWidget* picker() const { return _picker; }
    void setSelected(bool selected);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PrimaryColorBox* _colorBox;
    CommonCard* _card;
    QWidget* _picker = nullptr;
};

}  // namespace ostrune
