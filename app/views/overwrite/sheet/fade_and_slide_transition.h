#pragma once

#include <memory>

#include "theme/motion/curve.h"
#include "widgets/navigation/common_page_transition.h"

namespace ostrune {

// The page change inside the nested editor sheets: the entering page fades in on an
// exponential ease-in, the covered page fades out on an exponential ease-out, both over the
// application's slide-and-shadow transition. For page routes only.
class FadeAndSlideTransition final : public PageTransitionBuilder {
public:
    // curve, when given, shapes both animations before anything reads them.
    explicit FadeAndSlideTransition(CurvePtr curve = nullptr);
    ~FadeAndSlideTransition() override;

    void setAnimations(Animation& primary, Animation& secondary) override;
    SnapshotTransform pageTransform(Qt::LayoutDirection direction) const override;
    void paintUnder(QPainter& painter, const QRectF& pageRect, Qt::LayoutDirection direction,
                    const QWidget* view) const override;

    // The opacity the two fades give the page now.
    double opacity() const;

private:
    CurvePtr _curve;
    Animation* _primary = nullptr;
    Animation* _secondary = nullptr;
    // Declared before what listens to them, so they go last.
    std::unique_ptr<CurvedAnimation> _shapedPrimary;
    std::unique_ptr<CurvedAnimation> _shapedSecondary;
    CommonPageTransition _slide;
    std::unique_ptr<CurvedAnimation> _fadeIn;
    std::unique_ptr<CurvedAnimation> _fadeOut;
};

inline constexpr Duration kFadeAndSlideDuration{400};

std::unique_ptr<PageTransitionBuilder> fadeAndSlideTransition(CurvePtr curve = nullptr);

}  // namespace ostrune
