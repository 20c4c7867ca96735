#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "enum/enum.h"

namespace ostrune {

// The application's one log writer: every line goes to the console with the "[APP] " prefix,
// and, once the state layer has attached its log list, into that list too.
class CommonPrint {
public:
    // Receives level, the prefixed line and the local time to the second.
    using Sink = std::function<void(LogLevel, const QString&, const QDateTime&)>;
    using Console = std::function<void(const QString&)>;

    void log(const QString& text, LogLevel logLevel = LogLevel::info);
    // The console alone, never the in-app log list: what overwrite scripts print.
    void logToConsole(const QString& text);

    // Attaching happens once the deferred start-up has finished; an empty sink detaches.
    void attach(Sink sink) { _sink = std::move(sink); }
    bool isAttached() const { return static_cast<bool>(_sink); }

    // Tests capture the console; an empty function restores standard output.
    void setConsole(Console console) { _console = std::move(console); }

private:
    void writeConsole(const QString& line, bool onUiThread);

    Sink _sink;
    Console _console;
};

CommonPrint& commonPrint();

}  // namespace ostrune
