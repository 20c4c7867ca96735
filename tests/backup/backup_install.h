#pragma once

// What the backup tests share: an installation with its own home and paths, and small records
// to put in it.

#include <sys/stat.h>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTime>

#include "common/app_path.h"
#include "models/profile.h"
#include "models/script.h"
#include "temp_home.h"

namespace ostrune::test {

inline bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

inline Profile profile(qint64 id) {
    Profile p;
    p.id = id;
    p.label = "P" + QString::number(id);
    return p;
}

inline Script script(qint64 id) {
    Script s;
    s.id = id;
    s.label = "S" + QString::number(id);
    s.lastUpdateTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    return s;
}

// One installation: its own home and paths, made the process-wide paths while in use.
struct Install {
    TempHome home;
    AppPath paths{AppDirs{home.path(), home.file("tmp"), home.path(), home.path(), home.path()}};
    Install() { QDir().mkpath(home.file("tmp")); }
    void use() const { setAppPath(&paths); }
};

}  // namespace ostrune::test
