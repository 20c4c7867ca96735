// Request/reply round trips through the bridge library, its binding, the transport and the
// stand-in core, against a bare echo with the same framing between two processes.

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_ratio.h"
#include "core/ipc_core_transport.h"
#include "framing.h"

namespace {

using namespace ostrune;

// This process's end of the echo socket pair; main sets it before the benchmarks run.
int gEchoFd = -1;

// A "message" request whose whole JSON text is size bytes; the core echoes its data.
std::string requestOf(size_t size) {
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["method"] = "message";
    request["data"] = "";
    request["id"] = "message#1";
    // With empty data the text is 47 bytes, and each x adds one byte, as it needs no escaping: a
    // size of 1024 gets 977 of them. A size below 47 still gives 47 bytes.
    const size_t base = request.dump().size();
    request["data"] = std::string(size > base ? size - base : 0, 'x');
    return request.dump();
}

struct Channel {
    QTemporaryDir dir;
    std::unique_ptr<IPCCoreTransport> transport;
    QProcess core;
    int replies = 0;
    bool ok = false;

    Channel() {
        if (!VessixLib::instance().isInitialised()) {
            bool done = false;
            auto init = [&]() -> QCoro::Task<> {
                co_await VessixLib::instance().init(QStringLiteral(OSTRUNE_VESSIX_LIBRARY));
                done = true;
            }();
            while (!done)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        transport = std::make_unique<IPCCoreTransport>(
            QDir(dir.path()).filePath(QStringLiteral("ipc/QuellixSocket_1.sock")));
        auto init = transport->init();
        while (!transport->readySignal().isCompleted())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        transport->dataStream()->listen([this](const QByteArray&) { ++replies; });
        core.start(QStringLiteral(OSTRUNE_FAKE_CORE_PATH), {transport->socketPath()});
        // The process id exists only once the core is started, and no event is handled between the
        // two calls.
        transport->allowPeer(core.processId());
        QDeadlineTimer deadline(10000);
        // Polls with a short sleep, since waiting for events could block past the ten-second
        // deadline when none arrive.
        while (!transport->isConnected() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QThread::msleep(1);
        }
        ok = transport->isConnected();
    }

    // The core is ended and reaped here, before the members it talks to are destroyed.
    ~Channel() {
        core.kill();
        core.waitForFinished(3000);
    }

    bool roundTrip(const QString& request) {
        // The count is taken before sending, so a reply handled during send still ends the wait.
        // One request is in flight at a time, so any increase is its answer.
        const int before = replies;
        transport->send(request);
        while (replies == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    }
};

// Built on first use, outside the timed loop, and shared by both message sizes, so the core is
// started once.
Channel& channel() {
    static Channel c;
    return c;
}

void BM_Channel(benchmark::State& state) {
    Channel& c = channel();
    if (!c.ok) {
        state.SkipWithError("the stand-in core did not connect");
        return;
    }
    const QString request = QString::fromStdString(requestOf(size_t(state.range(0))));
    for (auto _ : state)
        c.roundTrip(request);
    // Doubled to count the request and its echo: 2048 bytes per round trip at size 1024.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}

void BM_BareEcho(benchmark::State& state) {
    const std::string request = requestOf(size_t(state.range(0)));
    std::string reply;
    for (auto _ : state) {
        vessix::writeFrame(gEchoFd, request);
        if (vessix::readFrame(gEchoFd, reply) != vessix::ReadStatus::ok) {
            state.SkipWithError("echo failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}

}  // namespace

// Much of the work happens in the other process, which this one's CPU time would miss, so real
// time drives the measurement. It also adds "/real_time" to the run names.
BENCHMARK(BM_Channel)->Arg(1024)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_BareEcho)->Arg(1024)->Arg(1 << 20)->UseRealTime();

int main(int argc, char** argv) {
    // The echo process starts before any thread exists.
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 1;
    const pid_t echo = ::fork();
    if (echo == 0) {
        ::close(fds[0]);
        std::string message;
        // Ends when the parent closes its end. The child had to close its own copy of that end
        // first, or it would never see the end of the stream and waitpid would hang.
        while (ostrune::vessix::readFrame(fds[1], message) == ostrune::vessix::ReadStatus::ok) {
            if (!ostrune::vessix::writeFrame(fds[1], message))
                break;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    gEchoFd = fds[0];

    QCoreApplication app(argc, argv);
    // The names carry the argument and the time suffix, and must match exactly or the ratio is
    // reported as unavailable.
    const int rc = ostrune::bench::runWithRatio(argc, argv, "BM_Channel/1024/real_time",
                                                "BM_BareEcho/1024/real_time");
    ::close(gEchoFd);
    ::waitpid(echo, nullptr, 0);
    return rc;
}
