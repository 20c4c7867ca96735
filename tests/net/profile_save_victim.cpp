// A process that starts saving a profile whose check never answers, says which file waits for
// the check, and then waits to be killed: what a kill in the middle of a save leaves behind.
// Usage: profile_save_victim <home folder> <temporary folder> <profile id>

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "common/app_path.h"
#include "common/async.h"
#include "net/profile_file_ops.h"

using namespace ostrune;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString home = QString::fromLocal8Bit(argv[1]);
    AppPath paths(AppDirs{home, QString::fromLocal8Bit(argv[2]), home, home, home});
    setAppPath(&paths);
    Profile profile = Profile::normal(QStringLiteral("victim"));
    profile.id = QByteArray(argv[3]).toLongLong();

    Completer<std::optional<QString>> never;
    auto check = [never](QString path) -> QCoro::Task<std::optional<QString>> {
        std::printf("checking %s\n", QFile::encodeName(path).constData());
        std::fflush(stdout);
        co_return co_await never.future();
    };
    auto saving = ProfileExtension::saveFile(profile, "proxies: []\n# token=SECRET\n", check);
    return app.exec();
}
