// Memory of a download whose body never ends, against its size cap: the body is read as it
// arrives and dropped at the cap, so the process grows by about the cap and no more. Last line:
// "ratio=<peak growth / cap>".

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "loopback_http_server.h"
#include "net/network_http_client.h"

namespace {

using namespace ostrune;

long peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::LoopbackHttpServer server;
    test::CannedReply endless;
    endless.endless = true;
    server.answer(endless);
    NetworkHttpClient client;
    const long before = peakRssKb();

    bool done = false;
    QString outcome;
    auto run = [](NetworkHttpClient& c, QString url, bool& d, QString& out) -> QCoro::Task<> {
        try {
            auto download = c.get(QUrl(url), HttpRequestOptions{QStringLiteral("bench")});
            co_await std::move(download);
            out = QStringLiteral("the endless body was taken whole");
        } catch (const HttpError& error) {
            out = QString::fromUtf8(error.what());
        }
        d = true;
    }(client, server.url(QStringLiteral("/sub")), done, outcome);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const long growth = peakRssKb() - before;
    const double capKb = double(kDownloadMaxBytes) / 1024;
    std::printf("%s\n", qPrintable(outcome));
    std::printf("cap %.0f KiB, peak memory before %ld KiB, growth %ld KiB\n", capKb, before,
                growth);
    std::printf("ratio=%.3f\n", double(growth) / capKb);
    return 0;
}
