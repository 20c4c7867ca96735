#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "fake_process_runner.h"

namespace ostrune::test {

// A regular core and a privileged copy laid out in a temporary folder, with stand-in answers
// of ls, stat and cmp for a genuine root-owned setuid copy.
class CoreLayout {
public:
    CoreLayout() {
        QDir(_root.path()).mkpath(QStringLiteral("app"));
        writeFile(corePath(), "core v1");
    }

    QString root() const { return _root.path(); }
    QString corePath() const { return _root.filePath(QStringLiteral("app/QuellixCore")); }
    QString dir() const { return _root.filePath(QStringLiteral("PrivilegedHelperTools")); }
    QString privilegedPath() const { return dir() + QStringLiteral("/com.pelmark.ostrune.core"); }

    void installCopy() {
        QDir().mkpath(dir());
        writeFile(privilegedPath(), "core v1");
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write test file");
        file.write(bytes);
    }
    static void link(const QString& target, const QString& at) {
        std::filesystem::create_symlink(QFile::encodeName(target).toStdString(),
                                        QFile::encodeName(at).toStdString());
    }

    // Answers for the checked paths; tests change them to describe a bad copy.
    ProcessResult lsDir{0, QStringLiteral("drwxr-xr-x  3 root  wheel  96 Jan  1 10:00 x\n"), {}};
    ProcessResult statDir{0, QStringLiteral("0:40755\n"), {}};
    ProcessResult lsCopy{0, QStringLiteral("-rwsr-xr-x  1 root  wheel  9 Jan  1 10:00 x\n"), {}};
    ProcessResult statCopy{0, QStringLiteral("0:104755\n"), {}};
    // When empty, cmp compares the two files' bytes for real.
    std::optional<int> cmpExit;
    ProcessResult statRegular{0, QStringLiteral("me:staff -rwxr-xr-x\n"), {}};
    // A program that cannot be started.
    QString missingProgram;

    // The stand-in tools; an unknown command fails the test through an exception.
    ProcessResult answer(const FakeProcessRunner::Call& call) const {
        if (call.program == missingProgram) {
            throw ProcessStartError(call.program, QStringLiteral("No such file or directory"));
        }
        const QStringList& args = call.arguments;
        const QString target = args.value(args.size() - 1);
        if (call.program == QLatin1String("/bin/ls") && args.size() == 2 &&
            args[0] == QLatin1String("-lde")) {
            if (target == dir())
                return lsDir;
            if (target == privilegedPath())
                return lsCopy;
        }
        if (call.program == QLatin1String("/usr/bin/stat") && args.size() == 3 &&
            args[0] == QLatin1String("-f")) {
            if (args[1] == QLatin1String("%u:%p") && target == dir())
                return statDir;
            if (args[1] == QLatin1String("%u:%p") && target == privilegedPath())
                return statCopy;
            if (args[1] == QLatin1String("%Su:%Sg %Sp"))
                return statRegular;
        }
        if (call.program == QLatin1String("/usr/bin/cmp") && args.size() == 3 &&
            args[0] == QLatin1String("-s") && args[1] == corePath() &&
            args[2] == privilegedPath()) {
            if (cmpExit)
                return {*cmpExit, {}, {}};
            return {sameBytes(args[1], args[2]) ? 0 : 1, {}, {}};
        }
        throw std::runtime_error(
            ("unexpected command: " + call.program + ' ' + args.join(' ')).toStdString());
    }

private:
    static bool sameBytes(const QString& a, const QString& b) {
        QFile fa(a), fb(b);
        return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) &&
               fa.readAll() == fb.readAll();
    }

    QTemporaryDir _root;
};

}  // namespace ostrune::test
