#pragma once

// One line of text that offers its whole text as a tooltip, but only when the line cuts it.

#include <QWidget>

#include "theme/measure.h"

namespace ostrune {

class TooltipText final : public QWidget {
    Q_OBJECT
public:
    // element: usually one line; it is drawn with "..." where cut.
    explicit TooltipText(TextElement element, QWidget* parent = nullptr);

    const TextElement& element() const { return _element; }
    void setElement(TextElement element);
    bool isCut() const { return _cut; }
    // The tooltip's message: the whole text when cut, else none.
    QString tooltipMessage() const { return _cut ? _element.data : QString(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void remeasure();

    TextElement _element;
    bool _cut = false;
};

}  // namespace ostrune
