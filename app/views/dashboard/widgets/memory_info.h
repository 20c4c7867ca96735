#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <optional>

#include "common/scheduler.h"
#include "views/dashboard/dashboard_cards.h"

namespace ostrune {

// The last memory figure (bytes), shared by every memory card for the life of the process, so
// a card shown again starts with it.
class MemoryStateNotifier final : public QObject {
    Q_OBJECT
public:
    qint64 value() const { return _value; }
    void set(qint64 value);

signals:
    void changed(qint64 value);

private:
    qint64 _value = 0;
};

MemoryStateNotifier& _memoryStateNotifier();

class MemoryValue;

// The application's resident memory plus, while the channel is up, the core's; refreshed 2 s
// after the end of each refresh. A tap asks the core to collect its garbage.
class MemoryInfo final : public DashboardCard {
    Q_OBJECT
public:
    static constexpr Duration kInterval{2000};

    explicit MemoryInfo(QWidget* parent = nullptr);
    ~MemoryInfo() override;

    // One refresh (started after the next frame) and the arming of the next.
    void _updateMemory();
    MemoryValue* valueView() const { return _value; }
    // How many refreshes this card has started.
    int refreshes() const { return _refreshes; }
    bool isRefreshArmed() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<> refresh(QPointer<MemoryInfo> self);

    MemoryValue* _value;
    std::optional<Scheduler::TimerId> _timer;
    bool _started = false;
    int _refreshes = 0;
};

// The figure as number and unit; it repaints alone when the figure changes.
class MemoryValue final : public QWidget {
    Q_OBJECT
public:
    explicit MemoryValue(QWidget* parent = nullptr);
    qint64 bytes() const { return _bytes; }
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 _bytes;
};

}  // namespace ostrune
