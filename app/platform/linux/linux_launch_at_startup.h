#pragma once

#include <QString>

#include "platform/launch_at_startup_channel.h"

namespace ostrune {

// Launch at login as an XDG autostart entry "autostart/ostrune.desktop" in the user's
// configuration folder: enabled while the file exists.
class LinuxLaunchAtStartup final : public LaunchAtStartupChannel {
public:
    LinuxLaunchAtStartup(QString configDir, QString executablePath);

    QCoro::Task<std::optional<bool>> isEnabled() override;
    QCoro::Task<> setEnabled(bool enabled) override;

    QString entryPath() const;
    // The whole entry that starts the executable.
    QString entryText() const;
    // The executable as one quoted argument of an Exec value, escaped as desktop entries need.
    static QString execArgument(const QString& program);

private:
    QString _configDir;
    QString _executablePath;
};

}  // namespace ostrune
