#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "rx/stream.h"

namespace ostrune {

// The platform's deep-link service: the links handed to the application.
class LinkSource {
public:
    virtual ~LinkSource() = default;
    virtual rx::Stream<QUrl> links() = 0;
};

// Hands the subscription URL of every "install-config" link on.
class LinkManager {
public:
    explicit LinkManager(std::shared_ptr<LinkSource> source);

    // Replaces any earlier listen. callback gets the decoded "url" parameter of each link whose
    // host is "install-config"; scheme and path are not looked at.
    QCoro::Task<> initAppLinksListen(std::function<void(const QString&)> callback);
    void destroy();

private:
    void onAppLink(const QUrl& link, const std::function<void(const QString&)>& callback);

    std::shared_ptr<LinkSource> _source;
    std::optional<rx::StreamSubscription> _subscription;
};

// The process's instance, which the host installs; using it before fails.
LinkManager& linkManager();
// Installs the process's instance (nullptr removes it). The caller keeps ownership.
void setLinkManager(LinkManager* manager);

}  // namespace ostrune
