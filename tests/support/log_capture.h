#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "common/common_print.h"

namespace ostrune::test {

// Every line the log writer takes while it lives, with its level.
struct LogCapture {
    struct Line {
        LogLevel level;
        QString text;
    };
    QList<Line> lines;

    LogCapture() {
        commonPrint().setConsole([](const QString&) {});
        commonPrint().attach([this](LogLevel level, const QString& line, const QDateTime&) {
            lines.append({level, line});
        });
    }
    ~LogCapture() {
        commonPrint().attach({});
        commonPrint().setConsole({});
    }

    // The lines of level, without the "[APP] " prefix.
    QStringList at(LogLevel level) const {
        QStringList texts;
        for (const Line& line : lines) {
            if (line.level == level)
                texts.append(line.text.mid(6));
        }
        return texts;
    }
};

}  // namespace ostrune::test
