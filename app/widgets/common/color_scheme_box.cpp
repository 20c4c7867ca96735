#include "widgets/common/color_scheme_box.h"

#include <QLayoutItem>
#include <algorithm>

#include "theme/material_icon.h"
#include "widgets/card/common_card.h"
#include "widgets/card/select_icon.h"
#include "widgets/common/primary_color_box.h"

namespace ostrune {

namespace {

// The card's content: the preview centred inside the padding, sized and placed as a box layout
// with that margin would, without the layout's own objects and events on every tile.
class ColorSchemeBoxContent final : public QWidget {
public:
    explicit ColorSchemeBoxContent(QWidget* preview) : _preview(preview) {
        preview->setParent(this);
    }
    QSize sizeHint() const override {
        const int pad = 2 * ColorSchemeBox::kPadding;
        return _preview->sizeHint() + QSize(pad, pad);
    }
    QSize minimumSizeHint() const override {
        const int pad = 2 * ColorSchemeBox::kPadding;
        return QSize(pad, pad);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int pad = 2 * ColorSchemeBox::kPadding;
        return std::clamp(width - pad, 0, ColorSchemePreview::kSide) + pad;
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // As the layout's centred item: the preview's width, then its height for that width.
        const int pad = ColorSchemeBox::kPadding;
        const QRect r = rect().adjusted(pad, pad, -pad, -pad);
        const int w = std::min(r.width(), ColorSchemePreview::kSide);
        const int h = std::min(r.height(), w);
        _preview->setGeometry(r.x() + (r.width() - w) / 2, r.y() + (r.height() - h) / 2, w, h);
    }

private:
    QWidget* _preview;
};

}  // namespace

ColorSchemeBox::ColorSchemeBox(rx::Container& container, std::optional<QRgb> primaryColor,
                               bool isSelected, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent) {
    auto* content = new ColorSchemeBoxContent(new ColorSchemePreview);

    CommonCardOptions options;
    options.onPressed = std::move(onPressed);
    options.isSelected = isSelected;
    options.selectWidget = new SelectIcon;
    _card = new CommonCard(CommonCardType::plain, content, options);
    _colorBox = new PrimaryColorBox(container, primaryColor, _card, this);
    if (!primaryColor) {
        _picker = new MaterialIcon(QStringLiteral("colorize"), kPickerSize, _colorBox);
        _picker->setAttribute(Qt::WA_TransparentForMouseEvents);
        _picker->raise();
    }
}

void ColorSchemeBox::setSelected(bool selected) {
    _card->setSelected(selected);
}

QSize ColorSchemeBox::sizeHint() const {
    const int side = ColorSchemePreview::kSide + 2 * kPadding;
    return {side, side};
}

QSize ColorSchemeBox::minimumSizeHint() const {
    // What a layout around the colour box would ask for.
    return QWidgetItem(_colorBox).minimumSize();
}

void ColorSchemeBox::resizeEvent(QResizeEvent*) {
    _colorBox->setGeometry(rect());
    if (_picker) {
        const QSize hint = _picker->sizeHint();
        _picker->setGeometry(width() - kPickerInset - hint.width(),
                             height() - kPickerInset - hint.height(), hint.width(), hint.height());
    }
}

}  // namespace ostrune
