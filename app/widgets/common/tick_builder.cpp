/*
 * Keeps one built widget in its layout and replaces it after each interval: the timer's callback
 * counts the tick, builds, then arms the next one.
 */
#include "widgets/common/tick_builder.h"

#include <QVBoxLayout>

namespace ostrune {

TickBuilder::TickBuilder(Builder builder, Duration interval, QWidget* parent)
    : QWidget(parent), _builder(std::move(builder)), _interval(interval) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    arm();
}

TickBuilder::~TickBuilder() {
    if (_timer)
        scheduler().cancel(*_timer);
}

void TickBuilder::setBuilder(Builder builder) {
    _builder = std::move(builder);
    build();
}

void TickBuilder::arm() {
    _timer = scheduler().schedule(_interval, [this] {
        _timer.reset();
        ++_tick;
        build();
        arm();
    });
}

void TickBuilder::build() {
    // The old content goes before the builder runs, so a builder must return a new widget, not the
    // previous one.
    delete _content;
    _content = _builder ? _builder(_tick) : nullptr;
    if (_content)
        layout()->addWidget(_content);
}

}  // namespace ostrune
