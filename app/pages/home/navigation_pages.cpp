/*
 * Ties each page label to an icon, a keep flag and a builder that makes the page's widget, and
 * hands that table to the navigation. The table is filled on the first call of navigationPages(),
 * but a page widget comes into being only when its builder is called with a parent. Two helpers
 * make the entries: pageWith for views that take the parent themselves, pageOf for screens that
 * need a frame around them or have no view at all. Titles come separately from pageLabelText,
 * which the placeholder also uses.
 */
#include "pages/home/navigation_pages.h"

#include <QVBoxLayout>
#include <QWidget>

#include "l10n/app_localizations.h"
#include "pages/beginner_home/beginner_home_view.h"
#include "pages/recommendations/recommendations_view.h"
#include "views/connection/connections_view.h"
#include "views/connection/requests_view.h"
#include "views/dashboard/dashboard_view.h"
#include "views/logs/logs_view.h"
#include "views/placeholder_view.h"
#include "views/profiles/profiles_view.h"
#include "views/proxies/proxies_view.h"
#include "views/resources/resources_view.h"
#include "views/tools/tools_view.h"

namespace ostrune {

namespace {

// The builder holds label and screen by value, so it can run long after this call returns, and
// each run makes a new view. Without a screen it falls back to a placeholder that shows the page's
// title.
NavigationPage pageOf(PageLabel label, const char* icon, bool keep,
                      std::function<QWidget*()> screen = {}) {
    NavigationPage page;
    page.icon = IconData{QString::fromLatin1(icon)};
    page.keep = keep;
    page.builder = [label, screen](QWidget* parent) {
        QWidget* view = nullptr;
        if (screen) {
            // The screen keeps its own name; the frame around it carries the page's.
            view = new QWidget(parent);
            auto* layout = new QVBoxLayout(view);
            layout->setContentsMargins(0, 0, 0, 0);
            // The screen is made without a parent; adding it to the frame's layout makes it a
            // child of the frame, which then destroys it.
            layout->addWidget(screen());
        } else {
            view = placeholderView(pageLabelText(label, parent), parent);
        }
        // The back handling finds the page in view by this name.
        view->setObjectName(enumName(label));
        return view;
    };
    return page;
}

// A page built by its own view.
NavigationPage pageWith(PageLabel label, const char* icon, bool keep,
                        QWidget* (*build)(QWidget* parent)) {
    // Called without a screen just to fill in icon and keep; the placeholder builder it sets is
    // replaced right below.
    NavigationPage page = pageOf(label, icon, keep);
    page.builder = [label, build](QWidget* parent) {
        QWidget* view = build(parent);
        // Set after construction, so it wins over an object name the view gave itself in its
        // constructor.
        view->setObjectName(enumName(label));
        return view;
    };
    return page;
}

}  // namespace

const QMap<PageLabel, NavigationPage>& navigationPages() {
    // QMap sorts by key, so walking the table follows the order of the enum's values, not the
    // order of the entries here.
    static const QMap<PageLabel, NavigationPage> pages{
        {PageLabel::home,
         pageWith(PageLabel::home, "home", false,
                  [](QWidget* parent) -> QWidget* { return new BeginnerHomeView(parent); })},
        {PageLabel::dashboard,
         pageWith(PageLabel::dashboard, "space_dashboard", false,
                  [](QWidget* parent) -> QWidget* { return new DashboardView(parent); })},
        {PageLabel::proxies,
         pageWith(PageLabel::proxies, "article", true,
                  [](QWidget* parent) -> QWidget* { return new ProxiesView(parent); })},
        {PageLabel::profiles,
         pageWith(PageLabel::profiles, "folder", true,
                  [](QWidget* parent) -> QWidget* { return new ProfilesView(parent); })},
        {PageLabel::requests,
         pageWith(PageLabel::requests, "view_timeline", true,
                  [](QWidget* parent) -> QWidget* { return new RequestsView(parent); })},
        {PageLabel::connections,
         pageWith(PageLabel::connections, "ballot", true,
                  [](QWidget* parent) -> QWidget* { return new ConnectionsView(parent); })},
        {PageLabel::resources,
         pageOf(PageLabel::resources, "storage", true, [] { return new ResourcesView; })},
        {PageLabel::logs,
         pageWith(PageLabel::logs, "adb", true,
                  [](QWidget* parent) -> QWidget* { return new LogsView(parent); })},
        {PageLabel::tools,
         pageOf(PageLabel::tools, "construction", true, [] { return new ToolsView; })},
        {PageLabel::recommendations,
         pageWith(PageLabel::recommendations, "recommend", false,
                  [](QWidget* parent) -> QWidget* { return new RecommendationsView(parent); })},
    };
    return pages;
}

void installNavigationPages() {
    setNavigationPages(navigationPages());
}

QString pageLabelText(PageLabel label, const QObject* context) {
    if (label == PageLabel::recommendations)
        return QStringLiteral("推荐");
    // Looks for texts from the context first, then takes the current ones, which also covers a
    // null context. With neither, the key itself is the title.
    const AppLocalizations* texts = context ? AppLocalizations::maybeOf(context) : nullptr;
    if (!texts)
        texts = AppLocalizations::current();
    const QString key = enumName(label);
    return texts ? texts->byKey(key) : key;
}

}  // namespace ostrune
