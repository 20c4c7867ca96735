#pragma once

#include <gtest/gtest.h>

#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "virtual_scheduler.h"

namespace ostrune::test {

// A plain block of colour with a chosen size hint.
class Swatch final : public QWidget {
public:
    explicit Swatch(QColor colour, QSize hint = {40, 40}) : _colour(colour), _hint(hint) {
        setFocusPolicy(Qt::StrongFocus);
    }
    void setColour(QColor colour) {
        _colour = colour;
        update();
    }
    QSize sizeHint() const override { return _hint; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _colour); }

private:
    QColor _colour;
    QSize _hint;
};

// Virtual time and a window; the window goes before the clock does.
struct MotionTest : ::testing::Test {
    VirtualScheduler clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout* layout = new QVBoxLayout(window.get());

    MotionTest() {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        window->resize(200, 100);
    }
    void advance(int ms) { clock.advance(std::chrono::milliseconds(ms)); }
};

}  // namespace ostrune::test
