/*
 * Lays a content widget and a floating button over each other by setting their geometry directly,
 * at construction and on every resize.
 */
#include "widgets/common/float_layout.h"

#include <QVBoxLayout>

namespace ostrune {

FloatWrapper::FloatWrapper(QWidget* button, QWidget* parent) : QWidget(parent), _button(button) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(_button);
}

FloatLayout::FloatLayout(QWidget* content, FloatWrapper* floatingWidget, QWidget* parent)
    : QWidget(parent), _content(content), _float(floatingWidget) {
    _content->setParent(this);
    _float->setParent(this);
    // Siblings overlap here, so the button must be on top to be seen and clicked.
    _float->raise();
    place();
}

void FloatLayout::resizeEvent(QResizeEvent*) {
    place();
}

void FloatLayout::place() {
    // The content fills the box (centred when it cannot); the button sits over its corner.
    QSize content = size();
    // With a box 1000 wide and a maximum content width of 600, the content gets 600 and starts at
    // x = 200.
    if (_content->maximumSize().width() < content.width() ||
        _content->maximumSize().height() < content.height())
        content = content.boundedTo(_content->maximumSize());
    _content->setGeometry(
        QRect(QPoint((width() - content.width()) / 2, (height() - content.height()) / 2), content));
    // The wrapper's hint includes its margins, so aligning the wrapper with the corner leaves the
    // button 16 away from both edges.
    const QSize hint = _float->sizeHint();
    _float->setGeometry(width() - hint.width(), height() - hint.height(), hint.width(),
                        hint.height());
}

}  // namespace ostrune
