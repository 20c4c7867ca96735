#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "platform/file_dialogs.h"

namespace ostrune::test {

// Dialogs answered by the test: each call is recorded, then answered with the next scripted
// answer (none once they run out).
class FakeFileDialogs final : public FileDialogs {
public:
    struct Call {
        QString kind;  // "open" or "save"
        QString directory;
        QString nameOrFilter;
        bool operator==(const Call&) const = default;
    };

    QCoro::Task<std::optional<QString>> openFile(QString directory, QString nameFilter) override {
        calls.append({QStringLiteral("open"), directory, nameFilter});
        if (whileOpen)
            whileOpen();
        co_return next();
    }
    QCoro::Task<std::optional<QString>> saveFile(QString directory,
                                                 QString suggestedName) override {
        calls.append({QStringLiteral("save"), directory, suggestedName});
        co_return next();
    }

    QList<std::optional<QString>> answers;
    QList<Call> calls;
    // Runs while an open dialog is up, before it answers: what the user did meanwhile.
    std::function<void()> whileOpen;

private:
    std::optional<QString> next() { return answers.isEmpty() ? std::nullopt : answers.takeFirst(); }
};

}  // namespace ostrune::test
