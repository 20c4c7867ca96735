/*
 * Listens to the source's link stream and passes the "url" parameter of matching links to a
 * callback. The manager keeps one subscription, and a new listen drops the earlier one first. The
 * process-wide instance is a bare pointer, so it has to be set before the first use and replaced
 * or cleared before its owner destroys it.
 */
#include "platform/link_manager.h"

#include <QUrlQuery>
#include <stdexcept>

#include "common/common_print.h"
#include "net/http_client.h"

namespace ostrune {

LinkManager::LinkManager(std::shared_ptr<LinkSource> source) : _source(std::move(source)) {}

QCoro::Task<> LinkManager::initAppLinksListen(std::function<void(const QString&)> callback) {
    commonPrint().log(QStringLiteral("initAppLinksListen"));
    destroy();
    // The handler captures a bare this, so no link may be delivered once the manager is gone.
    _subscription = _source->links().listen(
        [this, callback = std::move(callback)](const QUrl& link) { onAppLink(link, callback); });
    co_return;
}

void LinkManager::onAppLink(const QUrl& link, const std::function<void(const QString&)>& callback) {
    // Install links carry subscription URLs with their tokens: only scheme and host are logged.
    commonPrint().log(QStringLiteral("onAppLink: ") + HttpUrl::safeText(link));
    if (link.host() != u"install-config")
        return;
    const QUrlQuery query(link);
    if (!query.hasQueryItem(QStringLiteral("url")))
        return;
    // Percent escapes are undone, so a%2Fb arrives as a/b; a parameter that is present but empty
    // still reaches the callback.
    if (callback)
        callback(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded));
}

void LinkManager::destroy() {
    _subscription.reset();
}

namespace {
LinkManager* installedLinkManager = nullptr;
}  // namespace

LinkManager& linkManager() {
    if (!installedLinkManager)
        throw std::logic_error("The deep-link service is used before the host installed it");
    return *installedLinkManager;
}

void setLinkManager(LinkManager* manager) {
    installedLinkManager = manager;
}

}  // namespace ostrune
