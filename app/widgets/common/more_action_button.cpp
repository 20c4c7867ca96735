/*
 * Builds a full-width action row, a label with a trailing icon inside a clickable card, and keeps
 * the label's font in step with the theme. The font is set at construction and again when the
 * parent or the theme changes.
 */
#include "widgets/common/more_action_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "widgets/card/common_card.h"

namespace ostrune {

namespace {
constexpr int kContentPadding = 16;
constexpr double kCardRadius = 18;
constexpr int kTrailingSize = 18;
}  // namespace

MoreActionButton::MoreActionButton(std::function<void()> onPressed, const QString& label,
                                   std::optional<QString> trailingIcon, QWidget* parent)
    : QWidget(parent), _label(new QLabel(label)) {
    // Plain text keeps a label that contains markup characters from being rendered as rich text.
    _label->setTextFormat(Qt::PlainText);
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(kContentPadding, kContentPadding, kContentPadding,
                                  kContentPadding);
    // The stretch of 1 gives the label the spare width, which pushes the icon to the right edge.
    rowLayout->addWidget(_label, 1);
    rowLayout->addWidget(
        new MaterialIcon(trailingIcon.value_or(QStringLiteral("arrow_forward")), kTrailingSize));

    CommonCardOptions options;
    options.onPressed = std::move(onPressed);
    options.radius = kCardRadius;
    _card = new CommonCard(CommonCardType::plain, row, options);
    auto* outer = new QVBoxLayout(this);
    // These margins lie outside the card, so they are not part of its surface; kContentPadding is
    // the space inside it.
    outer->setContentsMargins(16, 4, 16, 4);
    outer->addWidget(_card);
    applyTheme();
}

void MoreActionButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        // The theme is looked up from this widget, so a new parent can bring a different one.
        applyTheme();
        AppTheme::dependOn(this, [this] { applyTheme(); });
    }
    QWidget::changeEvent(event);
}

void MoreActionButton::applyTheme() {
    using namespace TextStyleExtension;
    // The row's titles are monospaced; this one takes the body-large size on top.
    _label->setFont(toJetBrainsMono(AppTheme::of(this).textTheme.bodyLarge).toFont());
}

}  // namespace ostrune
