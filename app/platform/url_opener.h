#pragma once

#include <QUrl>

namespace ostrune {

// The platform's URL opener: hands a URL to the browser without waiting for it.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Only http and https URLs are opened; others throw std::invalid_argument.
    virtual void openUrl(const QUrl& url) = 0;

    // Throws std::invalid_argument unless url is an http or https URL with a host.
    static void checkOpenable(const QUrl& url);
};

// The process's instance, which the host installs; using it before fails.
UrlOpener& urlOpener();
// Installs the process's instance (nullptr removes it). The caller keeps ownership.
void setUrlOpener(UrlOpener* opener);

}  // namespace ostrune
