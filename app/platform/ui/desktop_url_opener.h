#pragma once

#include "platform/url_opener.h"

namespace ostrune {

// Opens URLs with the desktop's browser.
class DesktopUrlOpener final : public UrlOpener {
public:
    void openUrl(const QUrl& url) override;
};

}  // namespace ostrune
