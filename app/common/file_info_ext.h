#pragma once

#include <QString>

#include "common/date_time_extension.h"
#include "models/file_info.h"

namespace ostrune::FileInfoExt {

// "1.5KB  ·  3 hours ago": the size in the long byte form, then how long ago the file changed,
// in the language of text.
QString getDesc(const FileInfo& info, const DateTimeExtension::AgoText& text);

}  // namespace ostrune::FileInfoExt
