/*
 * Joins the parts of a provider's path as plain text, without touching the disk.
 */
#include "builder/provider_path.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <string>

namespace ostrune {

std::string providerPath(const QString& profilesPath, qint64 profileId, std::string_view kind,
                         std::string_view url) {
    std::string path = profilesPath.toStdString();
    // An empty folder gets no slash, so the path stays relative instead of starting at the root.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "providers/";
    path += std::to_string(profileId);
    path += '/';
    path += kind;
    path += '/';
    // Hex digits keep the URL's own slashes out of the path.
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(url.data(), static_cast<qsizetype>(url.size())), QCryptographicHash::Md5);
    path += digest.toHex().toStdString();
    return path;
}

}  // namespace ostrune
