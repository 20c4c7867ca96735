#include "pages/home/navigation_pages.h"

#include <QWidget>

#include "l10n/app_localizations.h"
#include "views/logs/logs_view.h"
#include "views/placeholder_view.h"

namespace ostrune {

namespace {

NavigationPage pageOf(PageLabel label, const char* icon, bool keep) {
    NavigationPage page;
    page.icon = IconData{QString::fromLatin1(icon)};
    page.keep = keep;
    page.builder = [label](QWidget* parent) {
        QWidget* view = placeholderView(pageLabelText(label, parent), parent);
        // The back handling finds the page in view by this name.
        view->setObjectName(enumName(label));
        return view;
    };
    return page;
}

// A page built by its own view.
NavigationPage pageWith(PageLabel label, const char* icon, bool keep,
                        QWidget* (*build)(QWidget* parent)) {
    NavigationPage page = pageOf(label, icon, keep);
    page.builder = [label, build](QWidget* parent) {
        QWidget* view = build(parent);
        view->setObjectName(enumName(label));
        return view;
    };
    return page;
}

}  // namespace

const QMap<PageLabel, NavigationPage>& navigationPages() {
    static const QMap<PageLabel, NavigationPage> pages{
        {PageLabel::home, pageOf(PageLabel::home, "home", false)},
        {PageLabel::dashboard, pageOf(PageLabel::dashboard, "space_dashboard", false)},
        {PageLabel::proxies, pageOf(PageLabel::proxies, "article", true)},
        {PageLabel::profiles, pageOf(PageLabel::profiles, "folder", true)},
        {PageLabel::requests, pageOf(PageLabel::requests, "view_timeline", true)},
        {PageLabel::connections, pageOf(PageLabel::connections, "ballot", true)},
        {PageLabel::resources, pageOf(PageLabel::resources, "storage", true)},
        {PageLabel::logs,
         pageWith(PageLabel::logs, "adb", true,
                  [](QWidget* parent) -> QWidget* { return new LogsView(parent); })},
        {PageLabel::tools, pageOf(PageLabel::tools, "construction", true)},
        {PageLabel::recommendations, pageOf(PageLabel::recommendations, "recommend", false)},
    };
    return pages;
}

void installNavigationPages() {
    setNavigationPages(navigationPages());
}

QString pageLabelText(PageLabel label, const QObject* context) {
    if (label == PageLabel::recommendations)
        return QStringLiteral("推荐");
    const AppLocalizations* texts = context ? AppLocalizations::maybeOf(context) : nullptr;
    if (!texts)
        texts = AppLocalizations::current();
    const QString key = enumName(label);
    return texts ? texts->byKey(key) : key;
}

}  // namespace ostrune
