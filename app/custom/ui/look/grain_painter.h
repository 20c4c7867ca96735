#pragma once

// The fixed grain over the beginner home's surface: 70 small dots whose places depend only on
// the size.

#include <QColor>
#include <QPointF>
#include <QSizeF>

class QPainter;

namespace ostrune {

class OstruneGrainPainter {
public:
    static constexpr int kDots = 70;

    QColor color;

    bool operator==(const OstruneGrainPainter&) const = default;
    bool shouldRepaint(const OstruneGrainPainter& old) const { return old.color != color; }

    // Dot i at ((47 i) mod W, (83 i) mod H), W and H raised to at least 1 and rounded.
    static QPointF dotCentre(int i, QSizeF size);
    static double dotRadius(int i) { return i % 2 == 0 ? 0.45 : 0.3; }
    void paint(QPainter& painter, QSizeF size) const;
};

}  // namespace ostrune
