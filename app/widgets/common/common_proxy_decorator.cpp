/*
 * Puts a dragged row into a host widget whose scale follows the drag animation through a listener.
 */
#include "widgets/common/common_proxy_decorator.h"

#include <QPointer>

#include "theme/motion/animation.h"
#include "theme/motion/curves.h"
#include "widgets/motion/snapshot_transform_host.h"
#include "widgets/scope/proxy_decorator_provider.h"

namespace ostrune {

// The curve's ends give scales of 1.0 at value 0 and 1.02 at value 1.
double commonProxyDecoratorScale(double animationValue) {
    return 1.0 + 0.02 * Curves::easeInOut()->transform(animationValue);
}

QWidget* commonProxyDecorator(QWidget* row, Animation& animation) {
    auto* host = new SnapshotTransformHost;
    ProxyDecoratorProvider::provide(host);
    host->setChild(row);
    QPointer<SnapshotTransformHost> alive(host);
    const auto apply = [alive, &animation] {
        if (!alive)
            return;
        SnapshotTransform t = alive->snapshotTransform();
        t.scale = commonProxyDecoratorScale(animation.value());
        alive->setSnapshotTransform(t);
    };
    // The first scale is set here, since the listener runs only on later changes.
    apply();
    const Animation::ListenerId id = animation.addListener(apply);
    // Removing the listener with the host keeps the animation from holding callbacks for deleted
    // copies.
    QObject::connect(host, &QObject::destroyed, [&animation, id] { animation.removeListener(id); });
    return host;
}

}  // namespace ostrune
