/*
 * Prefixes each line and sends it to the console, then to the attached sink. Both callbacks are
 * called on the UI thread only; lines from other threads go to standard output under a lock.
 */
#include "common/common_print.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <mutex>

#include "common/scheduler.h"

namespace ostrune {

CommonPrint& commonPrint() {
    static CommonPrint instance;
    return instance;
}

namespace {

// False while no application object exists, so early lines reach standard output but not the sink.
bool isUiThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

void CommonPrint::writeConsole(const QString& line, bool onUiThread) {
    if (_console && onUiThread) {
        _console(line);
        return;
    }
    // Keeps a line and its newline together when several threads write.
    static std::mutex consoleMutex;
    std::lock_guard lock(consoleMutex);
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void CommonPrint::log(const QString& text, LogLevel logLevel) {
    const QString line = QStringLiteral("[APP] ") + text;
    // Workers log too; the console is the only thing they may touch.
    const bool onUiThread = isUiThread();
    writeConsole(line, onUiThread);
    if (!onUiThread || !_sink)
        return;
    // Drops the milliseconds: 12:30:45.678 becomes 12:30:45.000.
    QDateTime time = scheduler().now();
    time.setTime(QTime(time.time().hour(), time.time().minute(), time.time().second()));
    _sink(logLevel, line, time);
}

void CommonPrint::logToConsole(const QString& text) {
    writeConsole(QStringLiteral("[APP] ") + text, isUiThread());
}

}  // namespace ostrune
