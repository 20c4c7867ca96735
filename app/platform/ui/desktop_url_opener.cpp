#include "platform/ui/desktop_url_opener.h"

#include <QDesktopServices>

namespace ostrune {

void DesktopUrlOpener::openUrl(const QUrl& url) {
    checkOpenable(url);
    // Whether the browser took it is not reported.
    QDesktopServices::openUrl(url);
}

}  // namespace ostrune
