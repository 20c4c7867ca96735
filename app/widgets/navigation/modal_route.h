#pragma once

#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QString>
#include <functional>

#include "theme/motion/curve.h"
#include "widgets/motion/snapshot_transform_host.h"
#include "widgets/navigation/route.h"

namespace ostrune {

// A route over the page, not opaque: a barrier (a colour that fades in through a curve, and
// optionally the blurred window under it) and the content placed on it. Focus moves into the
// content when it opens and back to the widget that had it when it pops; while it is the
// innermost current modal route of its window, input to anything outside it is refused.
class ModalRoute : public Route {
    Q_OBJECT
public:
    struct Options {
        QColor barrierColor = Qt::transparent;
        CurvePtr barrierCurve;  // none: ease
        bool dismissible = true;
        QString barrierLabel;
        // The window under the route, blurred once when it opens, behind the barrier.
        bool filter = false;
        Qt::Alignment alignment = Qt::AlignCenter;
        Duration transitionDuration{200};
        std::optional<Duration> reverseTransitionDuration;
    };

    ModalRoute(std::function<QWidget*()> builder, Options options);
    ~ModalRoute() override;

    bool opaque() const override { return false; }
    bool barrierDismissible() const override { return _options.dismissible; }
    bool modal() const override { return true; }

    const Options& options() const { return _options; }
    QWidget* content() const;
    SnapshotTransformHost* host() const { return _host; }
    // The barrier's colour at the animation's value now.
    QColor barrierColor() const;
    // The blurred window, once the worker has made it; null before and without filter.
    const QImage& backdrop() const { return _backdrop; }
    // How the content looks at the animation's value now; the identity unless overridden.
    virtual SnapshotTransform contentTransform() const;

signals:
    void backdropReady();

protected:
    QWidget* createView(QWidget* parent) override;
    void updateTransition() override;
    void didPush() override;
    void didPop() override;

private:
    friend class ModalRouteView;
    void barrierTapped();

    std::function<QWidget*()> _builder;
    Options _options;
    QPointer<SnapshotTransformHost> _host;
    QPointer<QWidget> _opener;
    QImage _backdrop;
    QFutureWatcher<QImage>* _blurWatcher = nullptr;
};

}  // namespace ostrune
