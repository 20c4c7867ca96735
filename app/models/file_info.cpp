/*
 * Joins a file's formatted size and its age into one line of text, with a middle dot between them.
 */
#include "models/file_info.h"

#include "common/num_ext.h"

namespace ostrune {

QString FileInfoExt::getDesc(const FileInfo& info, const DateTimeExtension::AgoText& text) {
    return TrafficShowExt::show(NumExt::traffic(static_cast<double>(info.size))) +
           QStringLiteral("  \u00b7  ") +
           DateTimeExtension::getLastUpdateTimeDesc(info.lastModified, text);
}

}  // namespace ostrune
