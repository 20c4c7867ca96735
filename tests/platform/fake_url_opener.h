#pragma once

#include <QList>
#include <QUrl>

#include "platform/url_opener.h"

namespace ostrune::test {

// Records every URL it is asked to open, whatever its scheme: the callers' own checks are what
// tests look at.
class FakeUrlOpener final : public UrlOpener {
public:
    void openUrl(const QUrl& url) override { opened.append(url); }
    QList<QUrl> opened;
};

}  // namespace ostrune::test
