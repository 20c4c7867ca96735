#pragma once

#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>

#include "common/async.h"
#include "platform/process_runner.h"

namespace ostrune::test {

// A runner that records every call and answers from a handler. Calls of a held program wait
// until it is released, like a password prompt waiting for the user.
class FakeProcessRunner final : public ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        bool operator==(const Call&) const = default;
    };
    // May throw, ProcessStartError included. Without a handler every program fails to start.
    using Handler = std::function<ProcessResult(const Call&)>;

    void setHandler(Handler handler) { _handler = std::move(handler); }
    // Every program then takes this long on the scheduler, so callers that do not wait for
    // each other interleave.
    void setDelay(Duration delay) { _delay = delay; }

    void hold(const QString& program) { _gates.insert(program, Completer<Unit>()); }
    void release(const QString& program) {
        if (!_gates.contains(program))
            return;
        Completer<Unit> gate = _gates.take(program);
        gate.complete(Unit{});
    }

    const QList<Call>& calls() const { return _calls; }
    qsizetype count(const QString& program) const {
        qsizetype n = 0;
        for (const Call& call : _calls)
            n += call.program == program ? 1 : 0;
        return n;
    }
    void clear() { _calls.clear(); }

    QCoro::Task<ProcessResult> run(QString program, QStringList arguments) override {
        const Call call{program, arguments};
        _calls.append(call);
        if (_gates.contains(program)) {
            const Completer<Unit> gate = _gates.value(program);
            co_await gate.future();
        }
        if (_delay.count() > 0)
            co_await sleepFor(_delay);
        if (!_handler)
            throw ProcessStartError(program, QStringLiteral("no such program"));
        co_return _handler(call);
    }

private:
    Handler _handler;
    Duration _delay{0};
    QList<Call> _calls;
    QMap<QString, Completer<Unit>> _gates;
};

}  // namespace ostrune::test
