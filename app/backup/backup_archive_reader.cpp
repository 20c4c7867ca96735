/*
 * Turns a ZIP backup into a list of entries and unpacks that list into an empty folder. Decoding
 * opens the archive, filters its directory records and returns entries whose index points back
 * into the open handle they share. Extraction first plans without touching the disk, then prepares
 * the root folder, then writes the entries in order through an output bounded by their declared
 * sizes. If writing fails, the restore tree is removed and the first error goes on to the caller.
 * Refusals leave as BackupFormatError, reported file-system failures as FileError.
 */
#include "backup/backup_archive_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "backup/zip_library.h"
#include "common/file_ext.h"
#include "common/library_text.h"

namespace ostrune {

namespace detail {

// Owner of the open libzip archive, held through the shared pointer in BackupArchive. discard
// closes the archive without writing anything back. The pointer stays null when opening fails, and
// the destructor then does nothing.
struct ZipHandle {
    zip_t* zip = nullptr;
    ~ZipHandle() {
        if (zip)
            zipLibrary().discard(zip);
    }
};

}  // namespace detail

namespace {

using namespace BackupLimits;

[[noreturn]] void refuse(const char* message) {
    throw BackupFormatError(message);
}

[[noreturn]] void failPath(const QString& what, const QString& path, const QString& reason) {
    throw FileError(
        (what + QStringLiteral(" failed: ") + path + QStringLiteral(": ") + reason).toStdString());
}

// The error number is a parameter rather than read from errno here, so a caller that has to close
// a descriptor first can save the number beforehand.
[[noreturn]] void failIo(const QString& what, const QString& path, int error) {
    failPath(what, path, QString::fromLocal8Bit(std::strerror(error)));
}

// mkpath also succeeds when the folder already exists, so entries that share parents can ask for
// the same folder repeatedly.
void makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        failPath(QStringLiteral("Creating folder"), path, QStringLiteral("cannot create folder"));
}

QString zipMessage(int code) {
    zip_error_t error;
    zipLibrary().errorInitWithCode(&error, code);
    // The text belongs to the error object, so it is copied into a QString before errorFini
    // releases it.
    const QString text = QString::fromUtf8(zipLibrary().errorStrerror(&error));
    zipLibrary().errorFini(&error);
    return text;
}

// An error of the system underneath (reading, seeking) rather than of the archive's content.
bool isSystemError(int code) {
    zip_error_t error;
    zipLibrary().errorInitWithCode(&error, code);
    const bool system = zipLibrary().errorSystemType(&error) == ZIP_ET_SYS;
    zipLibrary().errorFini(&error);
    return system;
}

// A failure to read an entry: the system's, or damage in the archive.
[[noreturn]] void failEntry(const QString& name, zip_error_t* error) {
    // The error object belongs to the entry or archive it was fetched from, so it is not finalised
    // here as it is in zipMessage.
    const QString text = QString::fromUtf8(zipLibrary().errorStrerror(error));
    if (zipLibrary().errorSystemType(error) == ZIP_ET_SYS)
        throw FileError(("Reading backup entry " + name + ": " + text).toStdString());
    throw BackupFormatError(("Backup entry " + name + " is damaged (" + text + ")").toStdString());
}

// Gives the file name in the encoding the POSIX calls expect. Callers use constData() on the
// temporary, which stays valid until the end of the full expression, so the pointer must not be
// stored.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Deletes the entry name inside the folder dirFd without following any link: a link or a file is
// unlinked, a folder emptied through handles opened with O_NOFOLLOW and then removed.
void removeTreeAt(int dirFd, const char* name, const QString& shown) {
    // O_DIRECTORY together with O_NOFOLLOW makes this open succeed for a real folder but fail for
    // a file or a link, and the error number then selects the branch below.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // An entry that is already gone counts as deleted, so cleaning up twice does no harm.
        if (errno == ENOENT)
            return;
        if (errno != ENOTDIR && errno != ELOOP)
            failIo(QStringLiteral("Deleting"), shown, errno);
        // With flags 0 unlinkat removes the name itself: for a link that is the link, and its
        // target stays.
        if (::unlinkat(dirFd, name, 0) != 0 && errno != ENOENT)
            failIo(QStringLiteral("Deleting"), shown, errno);
        return;
    }
    // On success the stream takes over fd and closedir closes it; on failure fd is still ours and
    // must be closed here.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        failIo(QStringLiteral("Deleting"), shown, error);
    }
    // The names are collected before anything is deleted, because readdir gives no firm promise
    // about entries that change while the folder is being read.
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    // The children are deleted relative to the open folder, so dir must stay open until the last
    // of them is gone. The catch closes it when a nested deletion throws.
    try {
        for (const std::string& child : names) {
            removeTreeAt(::dirfd(dir), child.c_str(),
                         shown + u'/' + QFile::decodeName(child.c_str()));
        }
    } catch (...) {
        ::closedir(dir);
        throw;
    }
    ::closedir(dir);
    // AT_REMOVEDIR acts like rmdir and needs an empty folder, which is why the children go first.
    if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
        failIo(QStringLiteral("Deleting"), shown, errno);
}

void removeTree(const QString& path) {
    removeTreeAt(AT_FDCWD, native(path).constData(), path);
}

// The name in POSIX normal form: no ".", empty or trailing segments; "." when nothing is left.
QString normalise(const QString& name) {
    // "a//./b/" splits into "a", "", ".", "b", "" and comes back as "a/b", while "./" leaves
    // nothing and gives ".". A ".." segment would be kept, so checkEntries runs isUnsafeName
    // first.
    QStringList kept;
    for (const QString& segment : name.split(u'/')) {
        if (!segment.isEmpty() && segment != QStringLiteral("."))
            kept.append(segment);
    }
    return kept.isEmpty() ? QStringLiteral(".") : kept.join(u'/');
}

bool isUnsafeName(const QString& name) {
    if (name.isEmpty() || name.contains(u'\\') || name.contains(u':') || name.contains(QChar(0)))
        return true;
    // Windows absolute forms ("c:", "\\server") are already refused by the ":" and "\" rule.
    if (name.startsWith(u'/'))
        return true;
    // Comparing whole segments refuses "a/../b" but lets a name such as "a..b" through.
    const QStringList segments = name.split(u'/');
    return segments.contains(QStringLiteral(".."));
}

// The output of one file entry: no write may take it beyond the declared size.
class BoundedArchiveOutput {
public:
    // Takes over fd, which the destructor closes even when a write throws. The path is used for
    // error messages.
    BoundedArchiveOutput(int fd, qint64 limit, QString path)
        : _fd(fd), _limit(limit), _path(std::move(path)) {}
    ~BoundedArchiveOutput() { close(); }

    qint64 written() const { return _written; }
    quint32 crc() const { return static_cast<quint32>(_crc); }

    // The whole chunk is checked first, so a chunk that would pass the limit is refused before any
    // of its bytes are written. write may accept fewer bytes than asked, hence the loop over the
    // remainder.
    void writeBytes(const char* data, qint64 n) {
        check(n);
        qint64 done = 0;
        while (done < n) {
            const ssize_t rc = ::write(_fd, data + done, static_cast<size_t>(n - done));
            if (rc < 0) {
                // A signal interrupted the call before it wrote anything, so the same range is
                // tried again.
                if (errno == EINTR)
                    continue;
                failIo(QStringLiteral("Writing"), _path, errno);
            }
            done += rc;
        }
        // The checksum runs over the uncompressed bytes in the order they were written; writeEntry
        // compares it with the one recorded in the archive.
        _crc = crc32(_crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n));
        _written += n;
    }

    // Copies the rest of the open entry in blocks, each checked before it is written.
    void writeStream(zip_file_t* input, const QString& name) {
        std::vector<char> block(copyBlock);
        while (true) {
            const zip_int64_t n = zipLibrary().fread(input, block.data(), block.size());
            if (n < 0)
                failEntry(name, zipLibrary().fileGetError(input));
            if (n == 0)
                return;
            writeBytes(block.data(), n);
        }
    }

    // Nothing to do, because writeBytes hands its data straight to write and keeps no buffer of
    // its own.
    void flush() {}

    // May be called twice: writeEntry closes explicitly and the destructor calls it again, when
    // _fd is already -1.
    void close() {
        if (_fd >= 0) {
            ::close(_fd);
            _fd = -1;
        }
    }

private:
    // The limit itself is allowed: with a limit of 100 and 90 bytes written, a chunk of 10 passes
    // and one of 11 is refused.
    void check(qint64 n) const {
        if (n < 0 || _written + n > _limit)
            refuse("Backup entry exceeds declared size");
    }

    int _fd;
    qint64 _limit;
    QString _path;
    qint64 _written = 0;
    // Called with a null buffer, crc32 returns the start value for a running checksum.
    uLong _crc = crc32(0, nullptr, 0);
};

// Receives the inflater's output chunks.
class ArchiveSink {
public:
    // Holds a reference, so the output must outlive the sink.
    explicit ArchiveSink(BoundedArchiveOutput& output) : _output(output) {}
    void add(const char* chunk, qint64 n) { _output.writeBytes(chunk, n); }
    // Leaves the descriptor open: writeEntry still needs the output for its size and checksum
    // tests.
    void close() { _output.flush(); }

private:
    BoundedArchiveOutput& _output;
};

// Closes an entry of the archive on every path.
struct EntryReader {
    zip_file_t* file = nullptr;
    ~EntryReader() {
        if (file)
            zipLibrary().fclose(file);
    }
};

// Feeds raw blocks to zlib and passes on whatever output each call yields. The sink throws when
// the output exceeds the declared size, which also ends the inflation of an entry that expands far
// more than it claims.
void inflateInto(zip_file_t* input, ArchiveSink& sink, const QString& name) {
    z_stream zs{};
    // Negative window bits select a bare deflate stream without zlib header or trailer, the form
    // in which ZIP stores its entries.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        throw std::runtime_error("Cannot start the inflater");
    // Declared after the successful init, so inflateEnd runs for an initialised stream on every
    // way out, exceptions included.
    struct End {
        z_stream* zs;
        ~End() { inflateEnd(zs); }
    } end{&zs};

    std::vector<char> in(inflateInputBlock);
    std::vector<char> out(copyBlock);
    bool finished = false;
    while (!finished) {
        const zip_int64_t n = zipLibrary().fread(input, in.data(), in.size());
        if (n < 0)
            failEntry(name, zipLibrary().fileGetError(input));
        if (n == 0)
            break;
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = static_cast<uInt>(n);
        // One input block can fill the output buffer many times: deflate reaches roughly 1000 to
        // 1, so 1024 bytes may become about a megabyte.
        while (zs.avail_in > 0 && !finished) {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                throw BackupFormatError(
                    ("Damaged compressed data in backup entry " + name).toStdString());
            }
            // The output is the buffer size less the room left: 65536 with 65000 still free means
            // 536 new bytes.
            const qint64 produced = static_cast<qint64>(out.size() - zs.avail_out);
            if (produced > 0)
                sink.add(out.data(), produced);
            // The end marker stops both loops; input behind it is not inflated.
            finished = rc == Z_STREAM_END;
            // Z_BUF_ERROR means that zlib could make no progress, not that the data is damaged.
            // Without output as well, repeating the call would loop forever, so the next block is
            // read instead.
            if (rc == Z_BUF_ERROR && produced == 0)
                break;
        }
    }
    // The last input may leave output inside the inflater.
    while (!finished) {
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        // The test below looks at the output rather than at the return code, since Z_FINISH
        // reports Z_BUF_ERROR while it merely needs more room. A truncated stream ends up
        // producing nothing and is refused as damaged.
        const int rc = inflate(&zs, Z_FINISH);
        const qint64 produced = static_cast<qint64>(out.size() - zs.avail_out);
        if (produced > 0)
            sink.add(out.data(), produced);
        if (rc == Z_STREAM_END)
            finished = true;
        else if (produced == 0)
            throw BackupFormatError(
                ("Damaged compressed data in backup entry " + name).toStdString());
    }
    sink.close();
}

// Writes the uncompressed content of one file entry. The compressed bytes are read raw and
// inflated here, so every output chunk passes the bound before it reaches the disk.
void writeContent(const BackupEntry& entry, BoundedArchiveOutput& output, zip_t* zip) {
    // An entry without content writes nothing. The size test in writeEntry then accepts it only if
    // its declared size is 0.
    if (entry.index < 0 || !zip)
        return;
    if (entry.compression != methodStored && entry.compression != methodDeflate)
        refuse("Unsupported backup compression");
    EntryReader reader;
    // ZIP_FL_COMPRESSED hands out the stored bytes without decompressing them.
    reader.file =
        zipLibrary().fopenIndex(zip, static_cast<zip_uint64_t>(entry.index), ZIP_FL_COMPRESSED);
    if (!reader.file)
        failEntry(entry.name, zipLibrary().getError(zip));
    if (entry.compression == methodStored) {
        // libzip will not read a stored entry whose two sizes differ; its raw bytes are its
        // content, so their count tells what copying them would run into.
        zip_stat_t st;
        zipLibrary().statInit(&st);
        if (zipLibrary().statIndex(zip, static_cast<zip_uint64_t>(entry.index), 0, &st) == 0 &&
            (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size != st.size) {
            // With a declared size of 10, 12 stored bytes would exceed it, while 8 would fall
            // short and are refused as a mismatch.
            if (st.comp_size > static_cast<zip_uint64_t>(entry.size))
                refuse("Backup entry exceeds declared size");
            refuse("Backup size mismatch");
        }
        output.writeStream(reader.file, entry.name);
        return;
    }
    ArchiveSink sink(output);
    inflateInto(reader.file, sink, entry.name);
}

// Points into the entry list given to checkEntries, so that list must stay alive and unchanged
// while the plan is in use.
struct Planned {
    const BackupEntry* entry;
    QString path;
};

QList<Planned> checkEntries(const QList<BackupEntry>& entries) {
    if (entries.size() > maxEntries)
        refuse("Backup has too many entries");
    QList<Planned> planned;
    planned.reserve(entries.size());
    QSet<QString> seen;
    qint64 total = 0;
    for (const BackupEntry& entry : entries) {
        if (isUnsafeName(entry.name))
            refuse("Unsafe backup entry");
        const QString path = normalise(entry.name);
        // Names are compared in lower case because on a case-insensitive file system "A.txt" and
        // "a.txt" are one file, and the second would overwrite the first.
        const QString folded = path.toLower();
        if (path == QStringLiteral(".") || seen.contains(folded))
            refuse("Duplicate or empty backup path");
        seen.insert(folded);
        const quint32 type = entry.mode & fileTypeMask;
        // Type 0 passes, as the attributes then carry no file type. A mode of 0x81A4 masks to
        // 0x8000, a regular file; links, devices and the like are refused.
        if (type != 0 && type != typeDirectory && type != typeRegular)
            refuse("Unsupported backup entry type");
        // Subtracting from the maximum avoids an overflow that adding a huge size to total could
        // cause. With 100 bytes left, an entry of 100 passes and one of 101 is refused. The -1
        // that decoding gives to oversized entries stops here too.
        if (entry.size < 0 || entry.size > maxTotalBytes - total)
            refuse("Backup is too large");
        total += entry.size;
        planned.append({&entry, path});
    }
    // A file cannot also be a folder that holds other entries: such an archive contradicts
    // itself.
    QSet<QString> folders;
    // Needs a pass of its own before the files are tested, because a file may be listed ahead of
    // the entries that use its name as a folder.
    for (const Planned& item : planned) {
        const QString folded = item.path.toLower();
        if (!item.entry->isFile)
            folders.insert(folded);
        // Adds every parent of the path: "a/b/c.txt" contributes "a" and "a/b", so a file entry
        // named "a" or "A" is refused below.
        for (qsizetype slash = folded.indexOf(u'/'); slash >= 0;
             slash = folded.indexOf(u'/', slash + 1)) {
            folders.insert(folded.left(slash));
        }
    }
    for (const Planned& item : planned) {
        if (item.entry->isFile && folders.contains(item.path.toLower()))
            refuse("Backup archive is damaged");
    }
    return planned;
}

// Makes sure the restore folder is a real, empty folder and gives its resolved path.
QString prepareRoot(const QString& restoreDir) {
    const QByteArray path = native(restoreDir);
    struct stat st {};
    // lstat describes a link itself instead of its target, so the type test refuses a link to a
    // folder as well as a plain file.
    if (::lstat(path.constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            refuse("Restore directory must not be a link");
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            failIo(QStringLiteral("Opening"), restoreDir, errno);
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            const int error = errno;
            ::close(fd);
            failIo(QStringLiteral("Opening"), restoreDir, error);
        }
        bool empty = true;
        while (const dirent* e = ::readdir(dir)) {
            // Hidden files count as content; just the two standard entries are skipped.
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                empty = false;
                break;
            }
        }
        ::closedir(dir);
        if (!empty)
            refuse("Restore directory must be empty");
    } else if (errno != ENOENT) {
        failIo(QStringLiteral("Opening"), restoreDir, errno);
    }
    makeFolder(restoreDir);
    // canonicalFilePath resolves links in the parents and returns an empty string if the folder
    // does not exist. It supplies no errno, so ENOENT is passed on instead.
    const QString root = QFileInfo(restoreDir).canonicalFilePath();
    if (root.isEmpty())
        failIo(QStringLiteral("Opening"), restoreDir, ENOENT);
    return root;
}

void writeEntry(const Planned& item, const QString& root, zip_t* zip) {
    const QString target = QDir::cleanPath(root + u'/' + item.path);
    // The slash belongs to the comparison: without it a sibling such as "/x/restore2" would pass
    // as lying inside "/x/restore".
    if (!target.startsWith(root + u'/'))
        refuse("Backup path escapes restore directory");
    const BackupEntry& entry = *item.entry;
    if (!entry.isFile) {
        makeFolder(target);
        return;
    }
    // An archive may list "a/b.txt" without an entry for "a/", so the parents are created on
    // demand.
    makeFolder(QFileInfo(target).absolutePath());
    // O_NOFOLLOW makes the open fail if the last path component is a link. Files are created for
    // the owner alone; the mode recorded in the archive is not applied.
    const int fd = ::open(native(target).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        failIo(QStringLiteral("Writing"), target, errno);
    BoundedArchiveOutput output(fd, entry.size, target);
    writeContent(entry, output, zip);
    // The output enforces just the upper bound; content that ends early, say 8 bytes of a declared
    // 10, is caught here.
    if (output.written() != entry.size)
        refuse("Backup size mismatch");
    if (entry.index >= 0 && zip) {
        zip_stat_t st;
        zipLibrary().statInit(&st);
        // The raw read bypasses libzip's own checksum test, so it is made here, provided the
        // archive records a checksum.
        if (zipLibrary().statIndex(zip, static_cast<zip_uint64_t>(entry.index), 0, &st) == 0 &&
            (st.valid & ZIP_STAT_CRC) && st.crc != output.crc()) {
            throw BackupFormatError(
                ("Backup entry " + entry.name + " is damaged (checksum mismatch)").toStdString());
        }
    }
    output.close();
}

}  // namespace

BackupArchive decodeBackupZip(const QString& zipPath) {
    int error = 0;
    // Created before the open, so the archive is closed if any of the refusals below throws.
    auto handle = std::make_shared<detail::ZipHandle>();
    handle->zip = zipLibrary().open(native(zipPath).constData(), ZIP_RDONLY, &error);
    if (!handle->zip) {
        switch (error) {
            case ZIP_ER_NOZIP:
            case ZIP_ER_INCONS:
            case ZIP_ER_MULTIDISK:
            case ZIP_ER_EOF:
                refuse("Invalid backup directory");
            default:
                break;
        }
        // libzip says "no such file" also for an entry whose ZIP64 size field is missing.
        const bool fileMissing = error == ZIP_ER_NOENT && !QFileInfo::exists(zipPath);
        // A system error, lack of memory or a missing file says nothing about the archive's
        // content, so it is reported as a file error with libzip's text.
        if (isSystemError(error) || error == ZIP_ER_MEMORY || fileMissing) {
            throw FileError(
                ("Reading failed: " + zipPath + ": " + zipMessage(error)).toStdString());
        }
        refuse("Backup archive is damaged");
    }
    zip_t* zip = handle->zip;
    const zip_int64_t count = zipLibrary().getNumEntries(zip, 0);
    // Checked before reserve and before any record is read, so the count bounds both the memory
    // and the loop.
    if (count < 0 || count > maxEntries)
        refuse("Invalid backup directory");

    BackupArchive archive;
    archive.source = handle;
    archive.entries.reserve(static_cast<qsizetype>(count));
    QSet<QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zipLibrary().statInit(&st);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zipLibrary().statIndex(zip, index, 0, &st) != 0 ||
            zipLibrary().fileGetExternalAttributes(zip, index, 0, &opsys, &attributes) != 0) {
            refuse("Invalid backup directory");
        }
        // The upper half holds the Unix mode: 0x81A40000 becomes 0x81A4.
        const quint32 mode = attributes >> 16;
        if ((mode & fileTypeMask) == typeSymlink || st.encryption_method != ZIP_EM_NONE)
            refuse("Unsupported or duplicate backup entry");
        // libzip already turns a NUL inside a name into a blank, so no name is cut short here.
        const QString name = fromUtf8Text(st.name ? st.name : "");
        // Catches names that differ in case alone. Spellings such as "a/b" and "a//b" still differ
        // here and are caught by checkEntries after normalising.
        const QString folded = name.toLower();
        if (seen.contains(folded))
            refuse("Unsupported or duplicate backup entry");
        seen.insert(folded);
        if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
            refuse("Unsupported or duplicate backup entry");

        BackupEntry entry;
        entry.name = name;
        entry.mode = mode;
        entry.compression = static_cast<quint16>(st.comp_method);
        // A folder keeps the default index of -1, so no content is ever read for it, and its size
        // is set to 0 whatever the record says.
        if (name.endsWith(u'/')) {
            entry.isFile = false;
            entry.size = 0;
        } else {
            entry.isFile = true;
            // A size past the signed range counts as negative, which extraction refuses.
            entry.size = st.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max())
                             ? -1
                             : static_cast<qint64>(st.size);
            entry.index = i;
        }
        archive.entries.append(entry);
    }
    return archive;
}

void extractBackupArchive(const BackupArchive& archive, const QString& restoreDir) {
    const QList<Planned> planned = checkEntries(archive.entries);
    const QString root = prepareRoot(restoreDir);
    // Without a source, the entries are treated as having no content.
    zip_t* zip = archive.source ? archive.source->zip : nullptr;
    // The checks and prepareRoot stay outside the try: a folder refused for not being empty must
    // not be deleted by the cleanup.
    try {
        for (const Planned& item : planned)
            writeEntry(item, root, zip);
    } catch (...) {
        try {
            removeTree(root);
        } catch (...) {
            // The first failure is the one to report.
        }
        // Rethrows the original exception, as the inner handler has already finished.
        throw;
    }
}

// Succeeds when nothing exists at the path, so it can be called without checking first.
void removeLeftoverRestoreDir(const QString& restoreDir) {
    removeTree(restoreDir);
}

}  // namespace ostrune
