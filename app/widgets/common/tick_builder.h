#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "common/scheduler.h"

namespace ostrune {

// Builds its content again on every tick of a periodic timer, with the number of ticks so far.
// Text like "3 minutes ago" stays current this way.
class TickBuilder final : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(int tick)>;
    static constexpr Duration kDefaultInterval = std::chrono::seconds(60);

    TickBuilder(Builder builder, Duration interval = kDefaultInterval, QWidget* parent = nullptr);
    ~TickBuilder() override;

    // A rebuild with another builder: the count and the timer go on as they were.
    void setBuilder(Builder builder);
    int tick() const { return _tick; }
    QWidget* content() const { return _content; }

private:
    void arm();
    void build();

    Builder _builder;
    Duration _interval;
    int _tick = 0;
    QWidget* _content = nullptr;
    std::optional<Scheduler::TimerId> _timer;
};

}  // namespace ostrune
