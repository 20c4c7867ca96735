#pragma once

#include <QDateTime>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// The size and age of a file; "common/file_info_ext.h" describes it for display.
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

}  // namespace ostrune
