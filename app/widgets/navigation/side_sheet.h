#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "widgets/tab_bar/segmented_layout.h"

namespace ostrune {

// The surface of a side sheet: the background colour (the theme's surface when none), square
// corners, no shadow, the content filling it. Its constraints become the widget's minimum and
// maximum size, which is how the layout around it sizes the panel.
class SideSheet final : public QWidget {
    Q_OBJECT
public:
    SideSheet(QWidget* content, std::optional<QColor> backgroundColor, BoxConstraints constraints,
              QWidget* parent = nullptr);

    QWidget* content() const { return _content; }
    QColor backgroundColor() const;
    const BoxConstraints& constraints() const { return _constraints; }
    // At elevation 0 the surface tint adds nothing; kept for a caller that lifts the sheet.
    double elevation() const { return 0; }
    QColor surfaceTintColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> _content;
    std::optional<QColor> _backgroundColor;
    BoxConstraints _constraints;
};

}  // namespace ostrune
