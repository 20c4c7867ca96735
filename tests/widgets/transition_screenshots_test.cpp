// Frames of the transitions in a real window, saved for people to look at, with a few pixels
// checked against the colours that must be there.
#include <gtest/gtest.h>

#include <QPainter>
#include <QVBoxLayout>
#include <functional>

#include "screenshots.h"
#include "virtual_scheduler.h"
#include "widgets/motion/animated_cross_slide.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/motion/snapshot_transform_host.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

const QColor kOld(0xD3, 0x2F, 0x2F);  // red
const QColor kNew(0x19, 0x76, 0xD2);  // blue

// A coloured tile with a letter, so turns and slides show.
class Tile final : public QWidget {
public:
    Tile(QColor colour, QString letter, QSize hint)
        : _colour(colour), _letter(std::move(letter)), _hint(hint) {}
    QSize sizeHint() const override { return _hint; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_colour);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        QFont font = p.font();
        font.setPixelSize(height() / 2);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, width(), height() * 0.75), Qt::AlignCenter, _letter);
    }

private:
    QColor _colour;
    QString _letter;
    QSize _hint;
};

struct Scene {
    std::unique_ptr<QWidget> window;
    std::function<void()> switchOver;
};

using SceneMaker = std::function<Scene()>;

struct Frame {
    QImage image;
    QString caption;
};

class TransitionScreenshots : public ::testing::Test {
protected:
    // The scene switched over and shown `ms` later, on a frame that falls exactly there.
    Frame frameAt(const SceneMaker& make, int ms, int duration) {
        test::VirtualScheduler clock;
        Scene scene = make();
        scene.window->setWindowTitle("motion");
        EXPECT_TRUE(test::showAndWaitExposed(scene.window.get()));
        clock.advance(1s);
        // Frames come every 16 ms from the first request: request so that one lands at `ms`.
        const int lead = ms % 16 == 0 ? 0 : 16 - ms % 16;
        FrameClock::of(scene.window.get())->addPostFrameCallback([] {});
        clock.advance(std::chrono::milliseconds(lead));
        scene.switchOver();
        clock.advance(std::chrono::milliseconds(ms));
        if (ms >= duration)
            clock.advance(100ms);  // settled and cleaned up
        Frame frame{test::grabFromScreen(scene.window.get()),
                    QStringLiteral("%1 %").arg(qRound(100.0 * std::min(ms, duration) / duration))};
        scene.window.reset();
        return frame;
    }

    QList<Frame> strip(const QString& name, const SceneMaker& make, int duration) {
        QList<Frame> frames;
        for (double share : {0.0, 0.25, 0.5, 1.0}) {
            frames << frameAt(make, qRound(share * duration), duration);
        }
        QList<QImage> images;
        QStringList captions;
        for (const auto& f : frames) {
            images << f.image;
            captions << f.caption;
        }
        EXPECT_FALSE(test::saveScreenshot("motion", name, test::strip(images, captions)).isEmpty());
        return frames;
    }

    template <typename Box>
    static SceneMaker switcher() {
        return [] {
            Scene scene{std::make_unique<QWidget>(), {}};
            scene.window->resize(160, 120);
            auto* layout = new QVBoxLayout(scene.window.get());
            auto* box = new Box;
            layout->addWidget(box);
            box->setChild(new Tile(kOld, "A", {80, 80}), "a");
            scene.switchOver = [box] { box->setChild(new Tile(kNew, "B", {80, 80}), "b"); };
            return scene;
        };
    }
};

TEST_F(TransitionScreenshots, FadeScaleBox) {
    const auto frames = strip("fade_scale_box", switcher<FadeScaleBox>(), 300);
    // Below the letter of the tile, which sits centre-right. The new tile starts invisible
    // (scale 0.4 at opacity 0), the old one untouched.
    EXPECT_EQ(frames[0].image.pixelColor(109, 92), kOld);
    EXPECT_EQ(frames[3].image.pixelColor(109, 92), kNew);
}

TEST_F(TransitionScreenshots, FadeRotationScaleBox) {
    const auto frames = strip("fade_rotation_scale_box", switcher<FadeRotationScaleBox>(), 300);
    // Below the letter of the centred tile; the new one starts at scale 0.
    EXPECT_EQ(frames[0].image.pixelColor(80, 92), kOld);
    EXPECT_EQ(frames[3].image.pixelColor(80, 92), kNew);
}

TEST_F(TransitionScreenshots, AnimatedCrossSlide) {
    const SceneMaker make = [] {
        Scene scene{std::make_unique<QWidget>(), {}};
        scene.window->resize(200, 140);
        auto* layout = new QVBoxLayout(scene.window.get());
        auto* slide =
            new AnimatedCrossSlide(new Tile(kOld, "1", {180, 60}), new Tile(kNew, "2", {180, 110}),
                                   CrossSlideState::showFirst);
        layout->addWidget(slide);
        layout->addStretch();
        scene.switchOver = [slide] { slide->setCrossSlideState(CrossSlideState::showSecond); };
        return scene;
    };
    const auto frames = strip("animated_cross_slide", make, 250);
    // Left of the centred digits.
    EXPECT_EQ(frames[0].image.pixelColor(40, 64), kOld);
    EXPECT_EQ(frames[0].image.pixelColor(40, 110), frames[0].image.pixelColor(2, 2));
    EXPECT_EQ(frames[3].image.pixelColor(40, 64), kNew);
    // The size has followed the taller tile down past where the first one ended.
    EXPECT_EQ(frames[3].image.pixelColor(40, 110), kNew);
}

// Qt leaves opaque children out of what their parent paints; the hidden child must not punch
// a hole into the picture, nor show through where the picture moved away.
TEST(SnapshotOnScreen, AnOpaqueChildNeitherShowsNorCutsThePicture) {
    QWidget window;
    window.resize(200, 100);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* host = new SnapshotTransformHost;
    layout->addWidget(host);
    auto* child = new QWidget;
    child->setAutoFillBackground(true);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, kOld);
    child->setPalette(palette);
    child->setFixedSize(80, 80);
    host->setChild(child, Qt::AlignCenter);
    ASSERT_TRUE(test::showAndWaitExposed(&window));
    const QImage before = test::grabFromScreen(&window);
    EXPECT_EQ(before.pixelColor(70, 50), kOld);
    const QColor background = before.pixelColor(2, 2);

    host->setSnapshotTransform({.translation = QPointF(50, 0)});
    const QImage moved = test::grabFromScreen(&window);
    test::saveScreenshot("motion", "opaque_child_moved",
                         test::strip({before, moved}, {"at rest", "moved 50"}));
    EXPECT_EQ(moved.pixelColor(70, 50), background);
    EXPECT_EQ(moved.pixelColor(130, 50), kOld)
        << "inside the child's own place, covered by the picture";
    EXPECT_EQ(moved.pixelColor(185, 50), kOld);
}

}  // namespace
