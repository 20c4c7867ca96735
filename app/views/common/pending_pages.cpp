/*
 * Maps each pending page to a function that builds its placeholder, and runs that function on
 * request. Titles are looked up when a page is built, not when the table is made, so they follow
 * the language current at that moment.
 */
#include "views/common/pending_pages.h"

#include <QWidget>
#include <stdexcept>

#include "l10n/app_localizations.h"
#include "views/placeholder_view.h"

namespace ostrune {

namespace {

QString text(const char* key) {
    const AppLocalizations* texts = AppLocalizations::current();
    const QString name = QString::fromLatin1(key);
    // Without a current catalogue the key itself becomes the title, such as "addedRules".
    return texts ? texts->byKey(name) : name;
}

std::function<QWidget*()> page(const char* titleKey) {
    // Captures only the pointer, so titleKey must live as long as the table, as a string literal
    // does.
    return [titleKey] { return placeholderView(text(titleKey), nullptr); };
}

}  // namespace

const QMap<PendingPage, std::function<QWidget*()>>& pendingPages() {
    static const QMap<PendingPage, std::function<QWidget*()>> pages{
        {PendingPage::addedRules, page("addedRules")},
    };
    return pages;
}

QWidget* buildPendingPage(PendingPage which) {
    const auto found = pendingPages().constFind(which);
    if (found == pendingPages().constEnd())
        throw std::logic_error("no builder for a pending page");
    QWidget* widget = (*found)();
    return widget;
}

}  // namespace ostrune
