#include "widgets/common/color_scheme_box.h"

#include <QVBoxLayout>

#include "theme/material_icon.h"
#include "widgets/card/common_card.h"
#include "widgets/card/select_icon.h"
#include "widgets/common/primary_color_box.h"

namespace ostrune {

ColorSchemeBox::ColorSchemeBox(rx::Container& container, std::optional<QRgb> primaryColor,
                               bool isSelected, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent) {
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    contentLayout->addWidget(new ColorSchemePreview, 0, Qt::AlignCenter);

    CommonCardOptions options;
    options.onPressed = std::move(onPressed);
    options.isSelected = isSelected;
    options.selectWidget = new SelectIcon;
    _card = new CommonCard(CommonCardType::plain, content, options);
    _colorBox = new PrimaryColorBox(container, primaryColor, _card, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_colorBox);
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

void ColorSchemeBox::resizeEvent(QResizeEvent*) {
    if (_picker) {
        const QSize hint = _picker->sizeHint();
        _picker->setGeometry(width() - kPickerInset - hint.width(),
                             height() - kPickerInset - hint.height(), hint.width(), hint.height());
    }
}

}  // namespace ostrune
