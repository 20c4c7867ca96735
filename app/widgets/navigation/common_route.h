#pragma once

#include <functional>

#include "theme/motion/curve.h"
#include "widgets/navigation/page_route.h"

namespace ostrune {

// The standard horizontal shared-axis motion: the incoming page comes in from 30 px towards
// the trailing side, fading in over 30-100 % of the time, while the page it covers moves 30 px
// towards the leading side, fading out over 0-30 %, both on fast-out-slow-in; a pop runs it
// mirrored. A covered page has the colour scheme's surface behind it.
class SharedAxisPageTransition final : public PageTransitionBuilder {
public:
    static constexpr double kOffset = 30.0;

    void setAnimations(Animation& primary, Animation& secondary) override;
    SnapshotTransform pageTransform(Qt::LayoutDirection direction) const override;
    void paintUnder(QPainter& painter, const QRectF& pageRect, Qt::LayoutDirection direction,
                    const QWidget* view) const override;

private:
    Animation* _primary = nullptr;
    Animation* _secondary = nullptr;
};

// The page's opacity follows the primary animation; the page below stays still.
class FadePageTransition final : public PageTransitionBuilder {
public:
    void setAnimations(Animation& primary, Animation& secondary) override;
    SnapshotTransform pageTransform(Qt::LayoutDirection direction) const override;

private:
    Animation* _primary = nullptr;
};

// A page of the narrow view: the shared-axis motion, 300 ms each way.
class CommonRoute final : public PageRoute {
    Q_OBJECT
public:
    static constexpr Duration kDuration{300};
    explicit CommonRoute(std::function<QWidget*()> builder);
};

// A page of the wide views: a plain fade, 200 ms each way.
class CommonDesktopRoute final : public PageRoute {
    Q_OBJECT
public:
    static constexpr Duration kDuration{200};
    explicit CommonDesktopRoute(std::function<QWidget*()> builder);
};

}  // namespace ostrune
