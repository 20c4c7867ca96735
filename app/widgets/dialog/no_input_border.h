#pragma once

#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>

#include "widgets/material/text_field.h"

class QPainter;

namespace ostrune {

// The border of a borderless text field: it paints nothing and takes no room.
struct NoInputBorder {
    QMarginsF dimensions() const { return {}; }
    bool isOutline() const { return false; }
    QPainterPath innerPath(const QRectF& rect) const;
    QPainterPath outerPath(const QRectF& rect) const;
    void paint(QPainter&, const QRectF&) const {}
    NoInputBorder copyWith() const { return {}; }
    NoInputBorder scale(double) const { return {}; }
    // How a text field draws it.
    static constexpr TextFieldBorder fieldBorder() { return TextFieldBorder::borderless; }

    bool operator==(const NoInputBorder&) const = default;
};

}  // namespace ostrune
