/*
 * Wraps a floating button and keeps its extended state in step with a value provided by the
 * surrounding scaffold. The state is read once at construction, again after a change of parent,
 * and whenever the provider reports a change.
 */
#include "widgets/common/common_floating_action_button.h"

#include <QEvent>
#include <QVBoxLayout>

#include "widgets/material/floating_action_button.h"
#include "widgets/scope/common_scaffold_fab_extended_provider.h"

namespace ostrune {

bool floatingActionButtonExtended(const QWidget* widget) {
    return CommonScaffoldFabExtendedProvider::of(widget).value_or(true);
}

CommonFloatingActionButton::CommonFloatingActionButton(std::function<void()> onPressed,
                                                       const QString& iconName,
                                                       const QString& label, QWidget* parent)
    : QWidget(parent), _button(new FloatingActionButton(iconName, label)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_button);
    // Tab can reach the button, but clicking it does not take the focus from another widget.
    _button->setFocusPolicy(Qt::TabFocus);
    connect(_button, &FloatingActionButton::clicked, this, [onPressed = std::move(onPressed)] {
        // Calling an empty std::function throws, so a button without a handler ignores the click.
        if (onPressed)
            onPressed();
    });
    follow();
}

bool CommonFloatingActionButton::isExtended() const {
    return _button->isExtended();
}

void CommonFloatingActionButton::changeEvent(QEvent* event) {
    // The provider is looked up from this widget, so a new parent can mean a different one.
    if (event->type() == QEvent::ParentChange)
        follow();
    QWidget::changeEvent(event);
}

void CommonFloatingActionButton::follow() {
    _button->setExtended(floatingActionButtonExtended(this));
    CommonScaffoldFabExtendedProvider::dependOn(
        this, this, [this] { _button->setExtended(floatingActionButtonExtended(this)); });
}

}  // namespace ostrune
