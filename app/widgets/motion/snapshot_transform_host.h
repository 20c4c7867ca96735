#pragma once

#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QTransform>
#include <QWidget>

class QVBoxLayout;

namespace ostrune {

class SnapshotHidingEffect;

// How a host shows its child: scaled about a point of the child's box, turned about its centre,
// moved, faded. Applied in that order.
struct SnapshotTransform {
    double scale = 1.0;
    Qt::Alignment scaleAlignment = Qt::AlignCenter;
    double turns = 0.0;
    QPointF translation{};            // pixels
    QPointF fractionalTranslation{};  // of the child's width and height
    double opacity = 1.0;

    bool isIdentity() const;
    bool operator==(const SnapshotTransform&) const = default;
};

// Holds one child. At rest it shows the child live. While the transform is not the identity it
// paints a picture of the child with the transform instead, and the child stays where it is,
// laid out and focused as before, but unpainted and out of reach of the pointer. Qt widgets
// have no paint-time transforms, and a graphics effect over a big subtree renders it offscreen
// on every frame; the picture is taken once, at the first paint after leaving rest, and again
// on updateSnapshot() or when a paint comes that no new transform asked for (the child, hidden,
// asked to be repainted).
class SnapshotTransformHost : public QWidget {
    Q_OBJECT
public:
    explicit SnapshotTransformHost(QWidget* parent = nullptr);

    // Takes the child and deletes the one it replaces. Inside the host the child is placed as a
    // layout would place it with the given alignment (none: it fills the host).
    void setChild(QWidget* child, Qt::Alignment alignment = {});
    QWidget* child() const { return _child; }

    void setSnapshotTransform(const SnapshotTransform& transform);
    const SnapshotTransform& snapshotTransform() const { return _transform; }
    // True while the picture stands in for the child.
    bool showsSnapshot() const { return _snapshotMode; }
    // Takes the picture again at the next paint.
    void updateSnapshot();
    // The transform from the child's place to where its picture is painted, in host coordinates.
    QTransform paintTransform() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enterSnapshotMode();
    void leaveSnapshotMode();
    void grabChild();
    void showChild();
    void requestFrame();

    QVBoxLayout* _layout;
    QPointer<QWidget> _child;
    SnapshotTransform _transform;
    bool _snapshotMode = false;
    bool _frameRequested = false;
    bool _childWasTransparent = false;
    QPointer<SnapshotHidingEffect> _hiding;
    QPixmap _snapshot;
};

}  // namespace ostrune
