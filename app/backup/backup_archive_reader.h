#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <stdexcept>

// The strict reader of backup archives: it checks the whole central directory before anything
// is written, then unpacks into an empty restore folder and refuses whatever could write outside
// it, overwrite data or grow without bound.

namespace ostrune {

// A refusal of the archive itself; file-system errors are not format errors.
class BackupFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace BackupLimits {
inline constexpr qsizetype maxEntries = 10000;
inline constexpr qint64 maxTotalBytes = qint64(1) << 31;
inline constexpr quint16 methodStored = 0;
inline constexpr quint16 methodDeflate = 8;
inline constexpr quint32 fileTypeMask = 0xF000;
inline constexpr quint32 typeDirectory = 0x4000;
inline constexpr quint32 typeRegular = 0x8000;
inline constexpr quint32 typeSymlink = 0xA000;
inline constexpr qsizetype inflateInputBlock = 1024;
inline constexpr qsizetype copyBlock = 65536;
}  // namespace BackupLimits

namespace detail {
struct ZipHandle;
}

struct BackupEntry {
    QString name;      // as the archive gives it
    qint64 size = 0;   // declared uncompressed size; 0 for a directory
    quint32 mode = 0;  // upper 16 bits of the external attributes
    quint16 compression = BackupLimits::methodStored;
    bool isFile = true;  // false for a name ending in "/"
    qint64 index = -1;   // position in the central directory; -1 when there is no content
};

// The decoded entries, in central-directory order, with the open archive file they come from.
// The file closes when the last copy goes away, whatever happened.
struct BackupArchive {
    QList<BackupEntry> entries;
    std::shared_ptr<detail::ZipHandle> source;
};

// Opens the archive at zipPath and checks every entry of its central directory.
BackupArchive decodeBackupZip(const QString& zipPath);

// Unpacks every entry below restoreDir, which must be missing or an empty folder. Nothing is
// written before all entries passed their checks; a failure while writing removes restoreDir.
void extractBackupArchive(const BackupArchive& archive, const QString& restoreDir);

// Removes what an interrupted restore left at restoreDir: a folder with everything in it, or a
// link or file in its place. Links are removed themselves, never followed.
void removeLeftoverRestoreDir(const QString& restoreDir);

}  // namespace ostrune
