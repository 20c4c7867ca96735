/*
 * Switches start at login by writing or deleting one desktop entry, and reads the state back from
 * whether that file exists, not from its contents. The executable path passes through two layers
 * of escaping, so that spaces and special characters leave it a single argument.
 */
#include "platform/linux/linux_launch_at_startup.h"

#include <QFileInfo>

#include "common/file_ext.h"

namespace ostrune {

LinuxLaunchAtStartup::LinuxLaunchAtStartup(QString configDir, QString executablePath)
    : _configDir(std::move(configDir)), _executablePath(std::move(executablePath)) {}

QString LinuxLaunchAtStartup::entryPath() const {
    return _configDir + QStringLiteral("/autostart/ostrune.desktop");
}

QString LinuxLaunchAtStartup::execArgument(const QString& program) {
    // Inside a quoted argument ", `, $ and \ take a backslash; % is doubled so no field code
    // is read. The value's own escapes apply on top, so every backslash is doubled again.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    // Second layer: the path /a$b is "/a\$b" after the first pass and "/a\\$b" after this one, and
    // one backslash in the path ends up as four. A raw line break would end the Exec line early,
    // so it is written as \n.
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QString LinuxLaunchAtStartup::entryText() const {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Ostrune\n"
               "Exec=") +
           execArgument(_executablePath) +
           QStringLiteral(
               "\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n");
}

QCoro::Task<std::optional<bool>> LinuxLaunchAtStartup::isEnabled() {
    co_return QFileInfo::exists(entryPath());
}

// Each enabling builds the entry text from the executable path given at construction.
QCoro::Task<> LinuxLaunchAtStartup::setEnabled(bool enabled) {
    if (enabled)
        FileExt::safeWriteAsString(entryPath(), entryText());
    else
        FileSystemEntityExt::safeDelete(entryPath());
    co_return;
}

}  // namespace ostrune
