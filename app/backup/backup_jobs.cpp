/*
 * Writes backup archives and restores them, as coroutines that push the file work to background
 * workers. Backup snapshots the database into a private temporary file, then zips it with the
 * settings and the listed profile and script files. Restore unpacks the archive, reads its
 * settings and database or converts settings of the oldest form, stages copies beside their
 * targets, commits the rows, and only then renames the copies into place. Between those steps the
 * data travels as a RestoredBackup and lists of FileMove; the restore and staging folders must
 * last until staging has copied out of them.
 */
#include "backup/backup_jobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include "backup/backup_archive_reader.h"
#include "backup/zip_library.h"
#include "common/app_path.h"
#include "common/async.h"
#include "common/file_ext.h"
#include "common/library_text.h"
#include "common/scheduler.h"
#include "common/worker_task.h"
#include "models/record_json.h"
#include "storage/old_to_now.h"

namespace ostrune {

RestoreError::RestoreError(Kind kind)
    : std::runtime_error(kind == Kind::invalidBackupFile ? "Invalid backup file"
                                                         : "Recovery exception"),
      _kind(kind) {}

namespace {

[[noreturn]] void failFile(const QString& what, const QString& path, const QString& reason) {
    throw FileError(
        (what + QStringLiteral(" failed: ") + path + QStringLiteral(": ") + reason).toStdString());
}

QString join(const QString& dir, const QString& name) {
    return dir + u'/' + name;
}

// Creates path as a new, empty file that only this user can read.
void createPrivateFile(const QString& path) {
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        failFile(QStringLiteral("Creating folder"), parent, QStringLiteral("cannot create"));
    // O_EXCL makes an existing path an error, links included, so the file is certainly new. Mode
    // 0600 applies from creation, leaving no moment in which others could open it.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        failFile(QStringLiteral("Creating"), path, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
}

void createPrivateDir(const QString& path) {
    // Unlike mkpath, mkdir fails when the folder already exists, so success means a new, empty
    // folder; the parent must be there already.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0) {
        failFile(QStringLiteral("Creating folder"), path,
                 QString::fromLocal8Bit(std::strerror(errno)));
    }
}

bool isRegularFile(const QString& path) {
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link gives false even when it points to a
    // regular file. A missing path gives false too.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Removes a file when the job that made it fails or no longer needs it.
struct RemoveOnExit {
    QString path;
    bool keep = false;
    ~RemoveOnExit() {
        // The guard may be set up before its file exists: removing a path that was never created
        // just fails unnoticed.
        if (!keep && !path.isEmpty())
            QFile::remove(path);
    }
};

// The archive being written; dropped unwritten unless closed.
class ArchiveWriter {
public:
    explicit ArchiveWriter(const QString& path) : _path(path) {
        int error = 0;
        _zip = zipLibrary().open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE,
                                 &error);
        if (!_zip) {
            // Without a handle there is nothing to ask for a message, so the bare code is wrapped
            // in a zip_error_t. The text is copied into a QString before errorFini releases it.
            zip_error_t e;
            zipLibrary().errorInitWithCode(&e, error);
            const QString text = QString::fromUtf8(zipLibrary().errorStrerror(&e));
            zipLibrary().errorFini(&e);
            failFile(QStringLiteral("Writing"), path, text);
        }
    }
    ~ArchiveWriter() {
        if (_zip)
            zipLibrary().discard(_zip);
    }

    // libzip reads the file's content when the archive is closed, not here, so the file must stay
    // in place until close(). Start 0 and length 0 take the whole file.
    void addFile(const QString& name, const QString& file) {
        zip_source_t* source =
            zipLibrary().sourceFile(_zip, QFile::encodeName(file).constData(), 0, 0);
        if (!source)
            fail();
        add(name, source);
    }

    // data must stay alive until close().
    void addBytes(const QString& name, const QByteArray& data) {
        // The final 0 tells libzip not to free the buffer, which still belongs to the QByteArray.
        zip_source_t* source = zipLibrary().sourceBuffer(_zip, data.constData(),
                                                         static_cast<zip_uint64_t>(data.size()), 0);
        if (!source)
            fail();
        add(name, source);
    }

    void close() {
        // A successful close frees the handle, so it is cleared to keep the destructor from
        // discarding it again. After a failure it stays set: fail() reads its error text and the
        // destructor then discards it.
        if (zipLibrary().close(_zip) != 0)
            fail();
        _zip = nullptr;
    }

private:
    // Takes over source: once added it belongs to the archive, and when fileAdd fails it must be
    // freed here. The Unix mode sits in the upper 16 bits of the external attributes, so 0100644
    // (0x81A4) becomes 0x81A40000.
    void add(const QString& name, zip_source_t* source) {
        const zip_int64_t index =
            zipLibrary().fileAdd(_zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zipLibrary().sourceFree(source);
            fail();
        }
        const auto i = static_cast<zip_uint64_t>(index);
        // Deflate, and marked as a plain file, which is all the archive reader accepts.
        if (zipLibrary().setFileCompression(_zip, i, ZIP_CM_DEFLATE, 0) != 0 ||
            zipLibrary().fileSetExternalAttributes(_zip, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
            fail();
    }

    [[noreturn]] void fail() {
        failFile(QStringLiteral("Writing"), _path, QString::fromUtf8(zipLibrary().strerror(_zip)));
    }

    QString _path;
    zip_t* _zip = nullptr;
};

// Adds the regular files below dir whose names are listed, as "<folder>/<relative path>";
// links are neither added nor followed.
void addListed(ArchiveWriter& writer, const QString& dir, const QString& folder,
               const QSet<QString>& names) {
    // A missing folder adds no entries and is no error.
    if (!QFileInfo(dir).isDir())
        return;
    // The iterator promises no order, so the paths are collected and sorted to give the archive a
    // stable entry order.
    QStringList relative;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Only the last path component is matched: with "7.js" listed, "<dir>/sub/7.js" is taken
        // as well and becomes "scripts/sub/7.js" when folder is "scripts".
        if (names.contains(it.fileName()) && isRegularFile(path))
            relative.append(QDir(dir).relativeFilePath(path));
    }
    std::sort(relative.begin(), relative.end());
    for (const QString& rel : relative)
        writer.addFile(folder + u'/' + rel, join(dir, rel));
}

void writeArchive(const QString& archive, const QString& databaseCopy,
                  const QByteArray& settingsText, const QString& profilesDir,
                  const QString& scriptsDir, const QSet<QString>& names) {
    // Any exception before close() returns destroys the writer, which discards the pending
    // archive. The database copy and settingsText must both outlive the close() call.
    ArchiveWriter writer(archive);
    writer.addFile(QStringLiteral("database.sqlite"), databaseCopy);
    writer.addBytes(QStringLiteral("config.json"), settingsText);
    addListed(writer, profilesDir, QStringLiteral("profiles"), names);
    addListed(writer, scriptsDir, QStringLiteral("scripts"), names);
    writer.close();
}

QMap<QString, JsonValue> toConfigMap(const Json& object) {
    QMap<QString, JsonValue> map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(fromStdString(it.key()), JsonValue(it.value()));
    return map;
}

Json fromConfigMap(const QMap<QString, JsonValue>& map) {
    // Starting from an explicit object makes an empty map come out as {} rather than null.
    Json object = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it)
        object[it.key().toStdString()] = it.value().json();
    return object;
}

// Each listed profile's and script's file below root that the archive holds, to its place in
// the home folder. Names come from the ids, never from the archive.
QList<FileMove> filesToPlace(const MigrationData& data, const QString& root, const AppPath& paths) {
    QList<FileMove> moves;
    // With id 7, "<root>/profiles/7.yaml" is paired with getProfilePath(7). A row whose file is
    // absent, or is a link, simply gets no move; the row itself is still restored.
    for (const Profile& profile : data.profiles) {
        const QString name = QString::number(profile.id) + QStringLiteral(".yaml");
        const QString from = join(join(root, QStringLiteral("profiles")), name);
        if (isRegularFile(from))
            moves.append({from, paths.getProfilePath(profile.id)});
    }
    for (const Script& script : data.scripts) {
        const QString name = QString::number(script.id) + QStringLiteral(".js");
        const QString from = join(join(root, QStringLiteral("scripts")), name);
        if (isRegularFile(from))
            moves.append({from, paths.getScriptPath(script.id)});
    }
    return moves;
}

void removeQuietly(const QString& path) {
    // An empty path is normal here: stagingDir is "" unless old settings were converted.
    if (path.isEmpty())
        return;
    try {
        removeLeftoverRestoreDir(path);
    } catch (const std::exception&) {
        // A restore folder that stays is removed by the next restore before it unpacks.
    }
}

struct Unpacked {
    std::optional<Json> settings;  // none for a "config.json" that holds null
    bool hasDatabase = false;
    // Filled when the settings were of the oldest form.
    std::optional<RestoredBackup> converted;
};

Unpacked unpack(const AppPath& paths, const OldSettingsConverter& convert) {
    const QString restoreDir = paths.restoreDirPath();
    // An interrupted restore may have left its folder; it would block every later restore.
    removeLeftoverRestoreDir(restoreDir);
    {
        const BackupArchive archive = decodeBackupZip(paths.backupFilePath());
        extractBackupArchive(archive, restoreDir);
    }
    const QString configPath = join(restoreDir, QStringLiteral("config.json"));
    // A "config.json" that is a link or a folder is refused just like a missing one.
    if (!isRegularFile(configPath))
        throw RestoreError(RestoreError::Kind::invalidBackupFile);
    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly))
        failFile(QStringLiteral("Reading"), configPath, file.errorString());
    const QByteArray text = file.readAll();
    const Json settings = Json::parse(text.constData(), text.constData() + text.size());
    // A literal null is accepted and means that the backup brings no settings; arrays, numbers and
    // strings are refused.
    if (!settings.is_null() && !settings.is_object())
        throw RestoreError(RestoreError::Kind::invalidBackupFile);

    // A missing or null version counts as 0. So {} and {"version":0} go to conversion,
    // {"version":1} does not, and {"version":"1"} is refused as not an integer.
    qint64 version = 0;
    if (settings.is_object() && settings.contains("version") && !settings["version"].is_null()) {
        if (!settings["version"].is_number_integer())
            throw RestoreError(RestoreError::Kind::invalidBackupFile);
        version = settings["version"].get<qint64>();
    }

    Unpacked result;
    if (!settings.is_null())
        result.settings = settings;
    // Null settings also have version 0 here, but there is nothing to convert, so they take the
    // database path below.
    if (version == 0 && !settings.is_null()) {
        // The converted files wait in a private folder until the rows are stored.
        RestoredBackup converted;
        converted.stagingDir = paths.tempFilePath();
        createPrivateDir(converted.stagingDir);
        // On failure the caller never learns the staging path, because no result reaches it, so
        // the folder has to be removed here.
        try {
            converted.data = convert(settings, restoreDir, converted.stagingDir);
            converted.files = filesToPlace(converted.data, converted.stagingDir, paths);
        } catch (...) {
            removeQuietly(converted.stagingDir);
            throw;
        }
        result.converted = std::move(converted);
        return result;
    }
    // An archive without a database is valid; the restore then carries settings only.
    result.hasDatabase = isRegularFile(join(restoreDir, QStringLiteral("database.sqlite")));
    return result;
}

}  // namespace

OldSettingsConverter oldSettingsConverter() {
    // The time is fixed when the converter is made and captured by value, so the worker does not
    // consult the scheduler and one conversion uses a single instant.
    const QDateTime now = scheduler().now();
    return [now](const Json& settings, const QString& sourceRoot, const QString& targetRoot) {
        return _oldToNowTask(settings, sourceRoot, targetRoot, now);
    };
}

// The parameters are taken by value because the coroutine goes on using them after its first
// suspension, when a caller's temporaries would be gone.
QCoro::Task<QString> backupTask(Json settings, QStringList fileNames, DatabaseSnapshot snapshot) {
    const AppPath& paths = appPath();
    // The password lives in the credential store; an archive never carries it.
    if (settings.is_object() && settings.contains("davProps") && settings["davProps"].is_object())
        settings["davProps"].erase("password");
    const QByteArray settingsText = QByteArray::fromStdString(settings.dump());
    const QSet<QString> names(fileNames.begin(), fileNames.end());
    if (!snapshot)
        throw std::invalid_argument("backupTask: no database snapshot was handed in");

    // Both guards exist before either file does, so an exception at any later step removes
    // whatever was written.
    RemoveOnExit archive{paths.tempFilePath()};
    RemoveOnExit databaseCopy{paths.tempFilePath()};
    // Every task is a named local before it is awaited: GCC 12 destroys temporaries of a
    // co_await expression twice.
    auto prepare = runOnWorker([path = databaseCopy.path] { createPrivateFile(path); });
    co_await std::move(prepare);
    // The snapshot expects an existing empty private file as its target, so this must follow the
    // awaited prepare step.
    auto copy = snapshot(databaseCopy.path);
    co_await std::move(copy);
    auto write =
        runOnWorker([archivePath = archive.path, copy = databaseCopy.path, settingsText,
                     profiles = paths.profilesPath(), scripts = paths.scriptsDirPath(), names] {
            createPrivateFile(archivePath);
            writeArchive(archivePath, copy, settingsText, profiles, scripts, names);
        });
    co_await std::move(write);
    // Set only once the archive is closed, which hands the file to the caller. The database copy's
    // guard keeps its default, so that file goes on success too.
    archive.keep = true;
    co_return archive.path;
}

QCoro::Task<RestoredBackup> restoreTask(BackupDatabaseReader readDatabase,
                                        OldSettingsConverter convert) {
    const AppPath& paths = appPath();
    if (!convert)
        convert = oldSettingsConverter();
    // The capture of paths refers to the object appPath() returned, not to this coroutine's frame.
    // Everything else the worker needs is moved in.
    auto unpacking =
        runOnWorker([&paths, convert = std::move(convert)] { return unpack(paths, convert); });
    Unpacked unpacked = co_await std::move(unpacking);
    // Converted settings already bring rows and file moves, so a database in the same archive is
    // not read.
    if (unpacked.converted)
        co_return std::move(*unpacked.converted);

    RestoredBackup restored;
    if (unpacked.hasDatabase) {
        if (!readDatabase)
            throw std::invalid_argument("restoreTask: no database reader was handed in");
        auto reading =
            readDatabase(join(paths.restoreDirPath(), QStringLiteral("database.sqlite")));
        restored.data = co_await std::move(reading);
    }
    // The reader leaves configMap empty; it is filled from "config.json" here. With null settings
    // it stays unset, and restoreBackup then applies none.
    if (unpacked.settings)
        restored.data.configMap = toConfigMap(*unpacked.settings);
    else
        restored.data.configMap.reset();
    // Listing has to wait for the rows, since the file names are built from their ids.
    auto listing = runOnWorker([&paths, data = restored.data] {
        return filesToPlace(data, paths.restoreDirPath(), paths);
    });
    restored.files = co_await std::move(listing);
    co_return restored;
}

QCoro::Task<QList<FileMove>> stageRestoredFiles(QList<FileMove> files) {
    auto staging = runOnWorker([files = std::move(files)] {
        QList<FileMove> staged;
        try {
            for (const FileMove& move : files) {
                if (!QFileInfo::exists(move.from))
                    continue;
                // For a target "7.yaml" the copy is "7.yaml.restoring" in the same folder, so the
                // later rename stays within one filesystem. The returned move has this copy as its
                // source.
                const QString temporary = move.to + QStringLiteral(".restoring");
                FileExt::safeCopy(move.from, temporary);
                staged.append({temporary, move.to});
            }
        } catch (...) {
            for (const FileMove& move : std::as_const(staged))
                QFile::remove(move.from);
            throw;
        }
        return staged;
    });
    co_return co_await std::move(staging);
}

QCoro::Task<> installStagedFiles(QList<FileMove> staged) {
    auto renaming = runOnWorker([staged = std::move(staged)] {
        QString failed;
        for (const FileMove& move : staged) {
            // rename() replaces the target in one step; both names share a folder.
            if (::rename(QFile::encodeName(move.from).constData(),
                         QFile::encodeName(move.to).constData()) != 0 &&
                failed.isEmpty()) {
                failed = move.to;
                QFile::remove(move.from);
            }
        }
        if (!failed.isEmpty())
            throw FileError(("Moving a restored file into place failed: " + failed).toStdString());
    });
    co_await std::move(renaming);
}

// Failed removals are ignored, so cleaning up cannot hide the commit error that led here.
QCoro::Task<> removeStagedFiles(QList<FileMove> staged) {
    auto removing = runOnWorker([staged = std::move(staged)] {
        for (const FileMove& move : staged)
            QFile::remove(move.from);
    });
    co_await std::move(removing);
}

QCoro::Task<> discardRestore(QString stagingDir) {
    const QString restoreDir = appPath().restoreDirPath();
    // Each folder is handled by itself, so a failure on the first does not keep the second from
    // being removed.
    auto removing = runOnWorker([restoreDir, stagingDir] {
        removeQuietly(restoreDir);
        removeQuietly(stagingDir);
    });
    co_await std::move(removing);
}

QCoro::Task<MigrationData> restoreBackup(RestoreSteps steps) {
    RestoredBackup restored;
    // C++ allows no co_await inside a catch handler, so errors are stored and the awaited cleanup
    // runs after the handler has ended.
    std::exception_ptr error;
    try {
        auto reading = restoreTask(steps.readDatabase, steps.convertOldSettings);
        restored = co_await std::move(reading);
        // Staging skips sources that do not exist, so without this check a vanished folder would
        // pass as a restore with no files.
        if (!QFileInfo(appPath().restoreDirPath()).isDir())
            throw RestoreError(RestoreError::Kind::restoreDirectoryMissing);
        // Settings are read before anything is written, so damaged ones change nothing.
        std::optional<Config> config;
        // config stays empty when the caller wants no settings or the backup has none, and the
        // final step is then skipped.
        if (steps.applySettings && restored.data.configMap)
            config = Config::fromJson(fromConfigMap(*restored.data.configMap));
        // Files are copied next to their targets first, so a failure before the rows are
        // committed leaves home untouched; after the commit they only need renaming.
        auto staging = stageRestoredFiles(restored.files);
        const QList<FileMove> staged = co_await std::move(staging);
        std::exception_ptr commitError;
        try {
            auto committing = steps.commitRows(restored.data);
            co_await std::move(committing);
        } catch (...) {
            commitError = std::current_exception();
        }
        // Home still holds its old files at this point; only the ".restoring" copies have to go.
        // The rethrow lands in the outer handler, so the folders below are still cleaned up.
        if (commitError) {
            auto removing = removeStagedFiles(staged);
            co_await std::move(removing);
            std::rethrow_exception(commitError);
        }
        auto installing = installStagedFiles(staged);
        co_await std::move(installing);
        if (config)
            steps.applySettings(*config);
    } catch (...) {
        error = std::current_exception();
    }
    // Reached after success and failure alike, and only after staging, whose sources lie in these
    // folders. If restoreTask itself failed, stagingDir is "" and just the restore folder is
    // removed.
    auto discarding = discardRestore(restored.stagingDir);
    co_await std::move(discarding);
    if (error)
        std::rethrow_exception(error);
    co_return restored.data;
}

}  // namespace ostrune
