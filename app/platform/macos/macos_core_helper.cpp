/*
 * Checks whether a root-owned, setuid copy of the core is in place, and builds the script that
 * installs one. The check runs ls, stat and cmp through the runner and changes nothing. The script
 * is only returned as text: values are validated first, then quoted for the shell, and the whole
 * is quoted again for AppleScript. A value that fails validation throws UnsafeScriptValue before
 * any script text exists.
 */
#include "platform/macos/macos_core_helper.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <system_error>

namespace ostrune {

namespace {

const QString kLs = QStringLiteral("/bin/ls");
const QString kStat = QStringLiteral("/usr/bin/stat");
const QString kCmp = QStringLiteral("/usr/bin/cmp");

// The type of the path itself: a symbolic link is reported as one, never followed.
bool hasOwnType(const QString& path, std::filesystem::file_type type) {
    // The error_code overload reports failure without throwing; a missing path matches neither
    // type asked for here.
    std::error_code error;
    const auto status =
        std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), error);
    return !error && status.type() == type;
}

// "ls -lde" prints one line per file and one more per access-control entry.
bool listsOneLine(const ProcessResult& listing) {
    if (listing.exitCode != 0)
        return false;
    QString text = listing.standardOutput;
    // Only blanks at the end are cut. A file with one access-control entry prints two lines, so
    // the newline between them remains and the answer is false.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    // No line at all proves nothing about the entries.
    return !text.isEmpty() && !text.contains(QLatin1Char('\n'));
}

// The mode of a root-owned file from "stat -f %u:%p", or none.
std::optional<uint> rootOwnedMode(const ProcessResult& stat) {
    if (stat.exitCode != 0)
        return std::nullopt;
    const QStringList parts = stat.standardOutput.trimmed().split(QLatin1Char(':'));
    // A setuid program owned by root reads "0:104755"; any owner other than 0 ends here.
    if (parts.size() != 2 || parts.at(0) != QLatin1String("0"))
        return std::nullopt;
    const QString& digits = parts.at(1);
    // Ten octal digits are 30 bits, so the value fits in a uint.
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    // Digits are tested one by one so that a sign or blank is not left to toUInt to judge.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('7'))
            return std::nullopt;
    }
    bool ok = false;
    const uint mode = digits.toUInt(&ok, 8);
    return ok ? std::optional<uint>(mode) : std::nullopt;
}

// Takes the helper by value: the check must not depend on the caller keeping it alive.
// Argument lists are built before each co_await: GCC 12 cannot keep a braced list alive across
// the suspension.
QCoro::Task<bool> checkReady(MacosCoreHelper helper) {
    const QString dir = helper.privilegedDir();
    const QString path = helper.privilegedPath();
    if (!hasOwnType(dir, std::filesystem::file_type::directory)) {
        co_return false;
    }
    if (!hasOwnType(path, std::filesystem::file_type::regular)) {
        co_return false;
    }
    try {
        // The directory is checked as strictly as the file, because whoever can write to it could
        // replace the copy inside.
        for (const bool isCopy : {false, true}) {
            const QString target = isCopy ? path : dir;
            const QStringList lsArgs = {QStringLiteral("-lde"), target};
            const ProcessResult listing = co_await helper.runner().run(kLs, lsArgs);
            if (!listsOneLine(listing)) {
                co_return false;
            }
            const QStringList statArgs = {QStringLiteral("-f"), QStringLiteral("%u:%p"), target};
            const ProcessResult stat = co_await helper.runner().run(kStat, statArgs);
            const std::optional<uint> mode = rootOwnedMode(stat);
            // Neither group nor others may write: 0755 & 0022 is 0 and passes, 0775 & 0022 is 0020
            // and fails.
            if (!mode || (*mode & 0022) != 0) {
                co_return false;
            }
            // The copy also needs the setuid bit and execute permission for all: 04755 passes,
            // 0755 lacks setuid.
            if (isCopy && ((*mode & 04000) == 0 || (*mode & 0111) != 0111)) {
                co_return false;
            }
        }
        // cmp -s exits with 0 only for identical contents, so a copy of a different core build
        // counts as not ready.
        const QStringList cmpArgs = {QStringLiteral("-s"), helper.corePath(), path};
        const ProcessResult same = co_await helper.runner().run(kCmp, cmpArgs);
        co_return same.exitCode == 0;
    } catch (const ProcessStartError&) {
        // A tool that cannot be started proves nothing, so the answer is not ready; other
        // exceptions reach the caller.
        co_return false;
    }
}

bool hasControlCharacter(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// Absolute, so no value can be read as an option, and free of control characters, which
// AppleScript cannot carry and no genuine install location contains.
void checkScriptPath(const QString& what, const QString& path) {
    if (!path.startsWith(QLatin1Char('/'))) {
        throw UnsafeScriptValue(
            QStringLiteral("%1 is not an absolute path: %2").arg(what, path).toStdString());
    }
    if (hasControlCharacter(path)) {
        throw UnsafeScriptValue(
            QStringLiteral("%1 contains a control character").arg(what).toStdString());
    }
}

// The identifier is placed between double quotes in the signing requirement, where a quote of its
// own would change the expression. Only ten characters from A-Z and 0-9 pass.
void checkTeamId(const QString& teamId) {
    bool ok = teamId.size() == 10;
    for (const QChar c : teamId) {
        ok = ok && ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                    (c >= QLatin1Char('0') && c <= QLatin1Char('9')));
    }
    if (!ok) {
        throw UnsafeScriptValue(QStringLiteral("code-signing team identifier is malformed: %1")
                                    .arg(teamId)
                                    .toStdString());
    }
}

}  // namespace

QString codeSignTeamId() {
    return QStringLiteral(OSTRUNE_CODESIGN_TEAM_ID);
}

MacosCoreHelper::MacosCoreHelper(QString corePath, QString privilegedPath,
                                 std::shared_ptr<ProcessRunner> runner, QString teamId)
    : _corePath(std::move(corePath)),
      _privilegedPath(std::move(privilegedPath)),
      _runner(std::move(runner)),
      _teamId(std::move(teamId)) {}

QString MacosCoreHelper::privilegedDir() const {
    return QFileInfo(_privilegedPath).path();
}

QCoro::Task<bool> MacosCoreHelper::isReady() const {
    return checkReady(*this);
}

// The leading "=" tells codesign that the requirement itself follows, not the name of a file
// holding it.
QString MacosCoreHelper::codeSignRequirement() const {
    return QStringLiteral(
               "=anchor apple generic and identifier \"%1\" and certificate leaf[subject.OU] = "
               "\"%2\" and certificate leaf[field.1.2.840.113635.100.6.1.13] exists")
        .arg(QLatin1String(kPrivilegedCoreIdentifier), _teamId);
}

// The script tests the directory's owner, mode and access-control entries itself, since they may
// have changed after isReady(). stat prints a mode such as 40755; the 0 put before it makes the
// shell read it as octal.
QString MacosCoreHelper::installCommand() const {
    checkScriptPath(QStringLiteral("privileged path"), _privilegedPath);
    checkScriptPath(QStringLiteral("privileged directory"), privilegedDir());
    checkScriptPath(QStringLiteral("core path"), _corePath);
    checkTeamId(_teamId);

    const QString dir = _quote(privilegedDir());
    const QString privileged = _quote(_privilegedPath);
    const QString core = _quote(_corePath);
    const QString requirement = _quote(codeSignRequirement());
    // In double quotes, unlike the other values, because the shell has to expand $tmp when the
    // script runs.
    const QString tmpCore = QStringLiteral("\"$tmp/core\"");
    // The order matters, and set -e stops at the first failing command. The core is copied into a
    // private temporary directory before its signature is verified, so the bytes verified are the
    // bytes installed. chmod -N drops access-control entries, which checkReady would refuse. chown
    // comes before chmod 4755 because a change of owner can clear the setuid bit. The temporary
    // directory lies inside the target one, so mv is a rename and no half-written copy appears
    // under the final name. The trap cleans up on success and failure alike.
    const QStringList lines = {
        QStringLiteral("set -eu"),
        QStringLiteral("umask 077"),
        QStringLiteral("test ! -L ") + dir,
        QStringLiteral("if test ! -d %1; then /bin/mkdir -m 755 %1; fi").arg(dir),
        QStringLiteral("test \"$(/usr/bin/stat -f %u ") + dir + QStringLiteral(")\" = 0"),
        QStringLiteral("mode=$(/usr/bin/stat -f %p ") + dir + QStringLiteral(")"),
        QStringLiteral("test $((0$mode & 0022)) -eq 0"),
        QStringLiteral("test \"$(/bin/ls -lde ") + dir +
            QStringLiteral(" | /usr/bin/wc -l | /usr/bin/tr -d ' ')\" = 1"),
        QStringLiteral("test ! -L ") + privileged,
        QStringLiteral("if test -e %1; then test -f %1; fi").arg(privileged),
        QStringLiteral("tmp=$(/usr/bin/mktemp -d ") + dir +
            QStringLiteral("/.ostrune-core.XXXXXX)"),
        QStringLiteral("trap '/bin/rm -f \"$tmp/core\"; /bin/rmdir \"$tmp\"' EXIT"),
        QStringLiteral("/bin/cp ") + core + QLatin1Char(' ') + tmpCore,
        QStringLiteral("/bin/chmod -N ") + tmpCore,
        QStringLiteral("/usr/bin/codesign --verify --strict -R ") + requirement + QLatin1Char(' ') +
            tmpCore,
        QStringLiteral("/usr/sbin/chown root:wheel ") + tmpCore,
        QStringLiteral("/bin/chmod 4755 ") + tmpCore,
        QStringLiteral("/bin/mv -f ") + tmpCore + QLatin1Char(' ') + privileged,
    };
    QString script;
    for (const QString& line : lines)
        script += line + QLatin1Char('\n');
    return script;
}

QString MacosCoreHelper::appleScript() const {
    return QStringLiteral("do shell script ") + appleScriptString(installCommand()) +
           QStringLiteral(" with administrator privileges");
}

// A single quote cannot be escaped inside single quotes, so the text is closed, given an escaped
// quote and reopened: it's becomes 'it'\''s'.
QString MacosCoreHelper::_quote(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Applied last, over the finished script: the shell's '\'' becomes '\\'' here, and AppleScript
// undoes that before the shell sees it. Newlines are written as \n; other control characters, tabs
// included, throw.
QString appleScriptString(const QString& text) {
    QString literal;
    literal.reserve(text.size() + 16);
    literal += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            literal += QLatin1Char('\\');
            literal += c;
        } else if (c == QLatin1Char('\n')) {
            literal += QStringLiteral("\\n");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            throw UnsafeScriptValue("control character in an AppleScript text");
        } else {
            literal += c;
        }
    }
    literal += QLatin1Char('"');
    return literal;
}

}  // namespace ostrune
