/*
 * Checks addresses and holds the process-wide pointer to the URL opener, which is not owned here.
 */
#include "platform/url_opener.h"

#include <stdexcept>

namespace ostrune {

void UrlOpener::checkOpenable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        throw std::invalid_argument("Only http and https addresses can be opened");
}

namespace {
UrlOpener* installedUrlOpener = nullptr;
}  // namespace

UrlOpener& urlOpener() {
    if (!installedUrlOpener)
        throw std::logic_error("The URL opener is used before the host installed it");
    return *installedUrlOpener;
}

void setUrlOpener(UrlOpener* opener) {
    installedUrlOpener = opener;
}

}  // namespace ostrune
