/*
 * Builds the pieces the value cards share, and the card that shows the local address with them.
 * The helpers nest: a value or loader sits in a line of fixed height, which a column pushes to the
 * bottom of the card. The card itself keeps one fading box in that line and swaps its child
 * whenever localIpProvider changes, while a theme change only restyles the text already there.
 */
#include "views/dashboard/widgets/intranet_ip.h"

#include <QVBoxLayout>

#include "actions/global_state.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/num_ext_scale.h"
#include "theme/tooltip_text.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/status/common_circle_loading.h"

namespace ostrune {

QWidget* cardValueLine(QWidget* content, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* layout = new QVBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The fixed height keeps the card still when its content is swapped. With a body-medium height
    // of 20 the line is 22, and the loader fills it exactly: a side of 22 - 4 = 18 plus margins of
    // 2 above and below.
    line->setFixedHeight(qRound(currentMeasure().bodyMediumHeight() + 2));
    return line;
}

QWidget* cardValueColumn(QWidget* value) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    const QMarginsF insets = baseInfoEdgeInsets();
    column->setContentsMargins(qRound(insets.left()), 0, qRound(insets.right()),
                               qRound(insets.bottom()));
    column->addStretch(1);
    column->addWidget(value);
    return body;
}

TextStyle cardValueStyle(const QWidget* themeFrom) {
    return TextStyleExtension::adjustSize(
        TextStyleExtension::toLight(AppTheme::of(themeFrom).textTheme.bodyMedium), 1);
}

QWidget* cardValueText(const QString& text, const QWidget* themeFrom,
                       std::optional<QColor> colour) {
    TextStyle style = cardValueStyle(themeFrom);
    if (colour)
        style.color = colour;
    return new TooltipText(TextElement{.data = text, .style = style, .maxLines = 1});
}

QWidget* cardLoader() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* loader = new CommonCircleLoading;
    const int side = qRound(currentMeasure().bodyMediumHeight() + 2) - 4;
    loader->setFixedSize(side, side);
    layout->addWidget(loader, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return box;
}

IntranetIP::IntranetIP(QWidget* parent) : DashboardCard(1, parent) {
    setObjectName(QStringLiteral("intranetIp"));
    // The box must exist before the watch below, whose callback puts its child into it.
    _box = new FadeThroughBox(Qt::AlignLeft | Qt::AlignVCenter);
    setBody(cardValueColumn(cardValueLine(_box)),
            Info{viewText(this, QStringLiteral("intranetIP")), QStringLiteral("devices")});
    rx::watch(this, globalState().container(), localIpProvider,
              [this](const std::optional<QString>& ip) { present(ip); });
}

void IntranetIP::present(const std::optional<QString>& ip) {
    _ip = ip;
    if (!ip) {
        _box->setChild(cardLoader(), QStringLiteral("loading"));
        return;
    }
    const QString text = ip->isEmpty() ? viewText(this, QStringLiteral("noNetwork")) : *ip;
    // The key uses the raw address, so having no network gives "ip:" whatever the language of the
    // text, and it stays distinct from "loading".
    _box->setChild(cardValueText(text, this), QStringLiteral("ip:") + *ip);
}

void IntranetIP::restyle() {
    if (_ip && !_box->currentKey().isEmpty()) {
        // The cast gives null for a child that is not a text, which is then left alone. Changing
        // the element in place keeps the same child and key.
        if (auto* text = qobject_cast<TooltipText*>(_box->currentChild())) {
            TextElement element = text->element();
            element.style = cardValueStyle(this);
            text->setElement(std::move(element));
        }
    }
}

}  // namespace ostrune
