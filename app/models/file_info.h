#pragma once

#include <QDateTime>
#include <QString>
#include <tuple>

#include "common/date_time_extension.h"
#include "models/record.h"

namespace ostrune {

// The size and age of a file.
struct FileInfo {
    // Bytes.
    qint64 size = 0;
    QDateTime lastModified;

    bool operator==(const FileInfo&) const = default;
    OSTRUNE_RECORD(FileInfo);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(size), OSTRUNE_FIELD(lastModified)};
    }
};

namespace FileInfoExt {
// "1.5KB  ·  3 hours ago": the size in the long byte form, then how long ago the file changed,
// in the language of text.
QString getDesc(const FileInfo& info, const DateTimeExtension::AgoText& text);
}  // namespace FileInfoExt

}  // namespace ostrune
