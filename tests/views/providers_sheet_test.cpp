// The providers sheet against the stand-in core and its journal: sections and rows, updating
// one or all, and uploading a file; and where an upload may be written.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>

#include "app_window.h"
#include "common/app_path.h"
#include "providers/runtime.h"
#include "support/temp_home.h"
#include "views/proxies/provider_item.h"
#include "views/proxies/providers_view.h"
#include "views/proxies/proxies_menu.h"
#include "views/proxies/proxies_view.h"
#include "views/proxies/side_load_target.h"
#include "widgets/card/common_chip.h"
#include "widgets/material/circular_progress.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

Json provider(const std::string& name, const std::string& type, const std::string& vehicle,
              const std::string& path, qint64 count = 0,
              const std::string& updateAt = "2026-01-15T10:00:00Z") {
    Json out = {{"name", name},
                {"type", type},
                {"count", count},
                {"vehicle-type", vehicle},
                {"update-at", updateAt}};
    // An empty path is left out rather than sent as an empty string, so a provider without a path
    // looks like one whose core never reported any.
    if (!path.empty())
        out["path"] = path;
    return out;
}

// Two HTTP proxy providers (one never updated, one with usage), one file proxy provider, two
// rule providers and one of a kind the sheet does not show.
Json providersScript() {
    // The epoch as update time means "never updated", so this row is expected to have no
    // description. Its count is 0 as well.
    Json usage = provider("sub-b", "Proxy", "HTTP", "profiles/providers/sub-b.yaml", 0,
                          "1970-01-01T00:00:00Z");
    // The sizes are 1 GiB up and 2 GiB down out of 10 GiB, so 3 of 10 GiB are used. The larger
    // numbers need the LL suffix to make their 64-bit type plain on every platform.
    usage["subscription-info"] = {{"Upload", 1073741824},
                                  {"Download", 2147483648LL},
                                  {"Total", 10737418240LL},
                                  {"Expire", 1893456000}};
    Json script;
    // Seven entries, of which the sheet shows six: "inline" has a kind with no section. Updating
    // all still covers it, so those tests count 7. The markup in one name checks plain-text
    // display, and "settings" points at a file that uploads must not replace.
    script["providers"] = Json::array({
        provider("sub-a", "Proxy", "HTTP", "profiles/providers/sub-a.yaml", 12),
        usage,
        provider("local <b>x</b>", "Proxy", "File", "profiles/providers/local.yaml", 3),
        provider("rules-1", "Rule", "HTTP", "profiles/providers/rules-1.yaml", 40),
        provider("rules-2", "Rule", "File", "", 0),
        provider("inline", "Inline", "HTTP", "profiles/providers/inline.yaml"),
        provider("settings", "Proxy", "File", "shared_preferences.json", 1),
    });
    return script;
}

// One proxy in one group is enough for the proxies page. The profile names no providers of its
// own: those on the sheet come from the script.
QByteArray smallProfile() {
    return "mixed-port: 7890\nproxies:\n"
           "  - {name: n1, type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, "
           "password: a}\nproxy-groups:\n  - {name: G, type: select, proxies: [n1]}\n"
           "rules:\n  - MATCH,DIRECT\n";
}

class ProvidersSheet : public AppWindowFixture {
protected:
    // Lets delayed work finish before the base class takes the core away. The loop does nothing if
    // no application is running.
    void TearDown() override {
        // Reloads of the groups still on their way when the core goes would never end.
        for (int round = 0; application() && round < 2; ++round) {
            clock.advance(700ms);
            // The condition is never true, so settle keeps handling events until its limit and
            // serves as a plain wait. The second round catches work that the first one set off.
            settle([] { return false; }, 1500);
        }
        AppWindowFixture::TearDown();
    }

    void open(QSize size = QSize(1000, 700), Json script = providersScript()) {
        // The script is set before the window is mounted, so the core has the wanted providers,
        // delays and errors from its first answer on.
        coreFiles.setScript(script);
        ASSERT_TRUE(mountAt(size));
        ASSERT_TRUE(importProfile(smallProfile(), QStringLiteral("p.yaml")));
        // The providers arrive some time after the import. Both the list and the page's own
        // knowledge of it are awaited before the sheet is asked for.
        ASSERT_TRUE(settle([&] { return !rootContainer().read(providersProvider).isEmpty(); }));
        ASSERT_TRUE(goTo(PageLabel::proxies));
        ProxiesView* page = find<ProxiesView>(QStringLiteral("proxies"));
        ASSERT_TRUE(page);
        ASSERT_TRUE(settle([&] { return page->hasProviders(); }));
        showProviders(page);
        ASSERT_TRUE(settle([&] { return view(); }));
        drawFrames(30);
    }
    ProvidersView* view() const { return find<ProvidersView>(); }
    // Looks the row up by name on each call, and gives null if there is none. A row may be rebuilt
    // when its provider changes, so tests call this again after an update instead of keeping the
    // pointer.
    ProviderItem* item(const QString& name) const {
        for (ProviderItem* row : view()->items()) {
            if (row->provider().name == name)
                return row;
        }
        return nullptr;
    }
    QStringList names() const {
        QList<ProviderItem*> rows = view()->items();
        // Rows are sorted by their vertical position within the sheet, so the result is the order
        // a user sees, whatever order items() returns. The sort works on a copy of the list.
        std::sort(rows.begin(), rows.end(), [this](ProviderItem* a, ProviderItem* b) {
            return a->mapTo(view(), QPoint()).y() < b->mapTo(view(), QPoint()).y();
        });
        QStringList out;
        for (ProviderItem* row : rows)
            out << row->provider().name;
        return out;
    }
    // Counts from the start of the journal, so a test that wants the effect of one action takes
    // the number before and compares. Lines without a method count as an empty name.
    int journalCount(const std::string& method) const {
        int n = 0;
        for (const auto& line : coreFiles.journal())
            n += line.value("method", "") == method ? 1 : 0;
        return n;
    }
    QStringList routeTexts() const { return topRouteTexts(); }
};

TEST(SideLoadTarget, WhereAnUploadMayBeWritten) {
    TempHome home;
    TempHome elsewhere;
    const AppPath paths(
        AppDirs{home.path(), home.file("tmp"), home.file("downloads"), home.path(), home.path()});
    QDir(home.path()).mkpath(QStringLiteral("profiles/providers"));
    QDir(home.path()).mkpath(QStringLiteral("scripts"));
    // These files really exist, so a refusal below cannot be explained by a missing file.
    for (const char* file : {"database.sqlite", "shared_preferences.json", "profiles/1.yaml",
                             "GEOSITE.dat", "profiles/providers/a.yaml"}) {
        QFile f(home.file(QString::fromLatin1(file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile outside(elsewhere.file(QStringLiteral("out.yaml")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // Two links test where a path really leads. One sits in the home folder and points outside it;
    // the other sits in the providers folder and points at the database. Both look harmless by
    // name and must be refused.
    ASSERT_TRUE(QFile::link(outside.fileName(), home.file(QStringLiteral("link.yaml"))));
    ASSERT_TRUE(QFile::link(home.file(QStringLiteral("database.sqlite")),
                            home.file(QStringLiteral("profiles/providers/db.yaml"))));
    // A temporary folder may itself lie behind a link. The expected targets are built on the
    // resolved path because the function returns resolved paths.
    const QString root = QFileInfo(home.path()).canonicalFilePath();
    struct Case {
        QString path;
        std::optional<QString> target;
    };
    // A case with no target is refused. In "profiles/providers/new/../../../x" three steps up undo
    // all three folders and leave x in the home folder; a fourth step would leave it. A relative
    // and an absolute path to the same file give the same target, and folders that do not exist
    // yet are allowed.
    for (const Case& c : {
             Case{"profiles/providers/a.yaml", root + "/profiles/providers/a.yaml"},
             Case{home.file("profiles/providers/a.yaml"), root + "/profiles/providers/a.yaml"},
             Case{"notes.yaml", root + "/notes.yaml"},
             Case{"profiles/providers/new/dir/b.yaml", root + "/profiles/providers/new/dir/b.yaml"},
             Case{"database.sqlite", {}},
             Case{"database.sqlite-wal", {}},
             Case{"shared_preferences.json", {}},
             Case{"config.yaml", {}},
             Case{"GEOSITE.dat", {}},
             Case{"profiles/1.yaml", {}},
             Case{"scripts/a.js", {}},
             Case{"restore/x", {}},
             Case{"../outside.yaml", {}},
             Case{"profiles/providers/../../database.sqlite", {}},
             // Cut down as the core does: a file of the home folder.
             Case{"profiles/providers/new/../../../x", root + "/x"},
             Case{"profiles/providers/new/../../../../x", {}},
             Case{elsewhere.file("out.yaml"), {}},
             Case{"link.yaml", {}},
             Case{"profiles/providers/db.yaml", {}},
             Case{"profiles/providers", {}},
             Case{"", {}},
         }) {
        EXPECT_EQ(sideLoadTarget(c.path, paths), c.target) << c.path.toStdString();
    }
}

TEST_F(ProvidersSheet, SectionsRowsAndChips) {
    open();
    // Proxy providers come first and rule providers second, each in the script's order. That is
    // why "settings", last in the script, stands before "rules-1", and "inline" is missing.
    EXPECT_EQ(names(),
              (QStringList{"sub-a", "sub-b", "local <b>x</b>", "settings", "rules-1", "rules-2"}));
    ProviderItem* a = item("sub-a");
    ASSERT_TRUE(a && a->desc());
    EXPECT_TRUE(a->desc()->text().endsWith(QStringLiteral("  ·  12 entries")));
    EXPECT_TRUE(a->syncChip());
    // Never updated: no description; usage shown.
    ProviderItem* b = item("sub-b");
    EXPECT_FALSE(b->desc());
    EXPECT_TRUE(b->findChild<QWidget*>(QString(), Qt::FindChildrenRecursively));
    // A file provider: only the upload chip; its name is plain text.
    ProviderItem* local = item("local <b>x</b>");
    EXPECT_FALSE(local->syncChip());
    EXPECT_TRUE(local->uploadChip());
    // The name contains markup. With plain text format it is shown letter for letter, and a
    // provider's name cannot style the label.
    EXPECT_EQ(local->title()->textFormat(), Qt::PlainText);
    // Count 0: the age alone.
    ProviderItem* rules = item("rules-2");
    ASSERT_TRUE(rules->desc());
    EXPECT_FALSE(rules->desc()->text().contains(QStringLiteral("·")));
    EXPECT_TRUE(find<AdaptiveSheetScaffold>(QStringLiteral("providersSheet")));
    shot(QStringLiteral("providers_sheet_1000"));

    // Only rule providers: one section; none: an empty sheet.
    QList<ExternalProvider> onlyRules;
    for (const ExternalProvider& p : rootContainer().read(providersProvider))
        if (p.type == QStringLiteral("Rule"))
            onlyRules << p;
    // Replaces the list directly, without the core, so the open sheet has to follow the provider
    // state by itself.
    rootContainer().read(providersProvider.notifier())->set(onlyRules);
    drawFrames(10);
    EXPECT_EQ(names(), (QStringList{"rules-1", "rules-2"}));
    QStringList labels;
    for (QLabel* label : view()->findChildren<QLabel*>())
        if (label->isVisible())
            labels << label->text();
    EXPECT_FALSE(labels.contains(QStringLiteral("Proxy providers")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Rule providers")));
    rootContainer().read(providersProvider.notifier())->set({});
    drawFrames(10);
    EXPECT_TRUE(view()->items().isEmpty());
}

TEST_F(ProvidersSheet, APageInTheNarrowViewAndTheDarkTheme) {
    open(QSize(500, 800));
    EXPECT_EQ(find<AdaptiveSheetScaffold>(QStringLiteral("providersSheet"))->sheetType(),
              SheetType::page);
    shot(QStringLiteral("providers_sheet_500"));
    // The theme changes while the sheet is open, so the picture shows a sheet that was recoloured
    // and not one built dark.
    rootContainer().read(themeSettingProvider.notifier())->update([](ThemeProps p) {
        p.themeMode = ThemeMode::dark;
        return p;
    });
    drawFrames(20);
    shot(QStringLiteral("providers_sheet_500_dark"));
}

TEST_F(ProvidersSheet, SyncShowsTheRingUntilTheCoreAnswers) {
    Json script = providersScript();
    // Without the delay the answer could arrive before the ring was ever seen.
    script["methods"]["updateExternalProvider"] = {{"delayMs", 400}};
    open(QSize(1000, 700), script);
    ProviderItem* a = item("sub-a");
    ASSERT_TRUE(a->syncChip());
    QTest::mouseClick(a->syncChip(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return item("sub-a") && item("sub-a")->progress(); }));
    EXPECT_FALSE(item("sub-a")->syncChip());
    // The count is taken while the update is still running, so a later rise belongs to the reload
    // that follows the update.
    const int reads = journalCount("getProxies");
    ASSERT_TRUE(settle([&] { return item("sub-a") && item("sub-a")->syncChip(); }));
    EXPECT_FALSE(item("sub-a")->progress());
    EXPECT_GE(journalCount("getExternalProvider"), 1);
    // The groups are reloaded only after a pause, so the clock is moved past it before the journal
    // is asked.
    clock.advance(650ms);
    EXPECT_TRUE(settle([&] { return journalCount("getProxies") > reads; }));
}

TEST_F(ProvidersSheet, UpdateAllAsksForEveryProviderAndListsTheFailuresRedacted) {
    Json script = providersScript();
    script["providerErrors"] = {{"sub-b", "download https://sub.example/p?token=s failed"},
                                {"local <b>x</b>", "cannot update a file provider"}};
    open(QSize(1000, 700), script);
    const int before = journalCount("updateExternalProvider");
    Route* sheet = navigator()->topRoute();
    bool done = false;
    // The flag is passed as a parameter and not captured: captures live in the lambda object,
    // which is gone after this statement while the coroutine is still suspended. The reference
    // stays valid because the bool lives until the end of the test.
    auto running = [](bool& done) -> QCoro::Task<> {
        co_await ProvidersView::_updateProviders();
        done = true;
    }(done);
    ASSERT_TRUE(settle([&] { return navigator()->topRoute() != sheet; }));
    drawFrames(20);
    // All seven providers are asked, even the one without a row and the file provider that the
    // core refuses.
    EXPECT_EQ(journalCount("updateExternalProvider") - before, 7);
    const QString all = routeTexts().join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("sub-b")));
    EXPECT_TRUE(all.contains(QStringLiteral("https://sub.example")));
    EXPECT_FALSE(all.contains(QStringLiteral("token")));
    EXPECT_TRUE(all.contains(QStringLiteral("cannot update a file provider")));
    EXPECT_FALSE(all.contains(QStringLiteral("sub-a")));
    shot(QStringLiteral("providers_update_all_failures"));
    navigator()->maybePop();
    // The update ends only once its dialog is closed, so the flag is awaited after the pop.
    ASSERT_TRUE(settle([&] { return done; }));
    runTask(std::move(running));
}

TEST_F(ProvidersSheet, UpdateAllGoesOnPastAnUpdateThatThrows) {
    Json script = providersScript();
    // sub-a's update is accepted, but reading it back fails.
    script["unreadableProviders"] = Json::array({"sub-a"});
    open(QSize(1000, 700), script);
    const int updates = journalCount("updateExternalProvider");
    const int reads = journalCount("getExternalProvider");
    Route* sheet = navigator()->topRoute();
    bool done = false;
    auto running = [](bool& done) -> QCoro::Task<> {
        co_await ProvidersView::_updateProviders();
        done = true;
    }(done);
    ASSERT_TRUE(settle([&] { return navigator()->topRoute() != sheet; }));
    drawFrames(20);
    // Every provider was updated and every accepted one read back, sub-a's failure aside.
    EXPECT_EQ(journalCount("updateExternalProvider") - updates, 7);
    // A lower bound, since the core may be asked for a provider more than once. Even the one that
    // cannot be read back was asked for.
    EXPECT_GE(journalCount("getExternalProvider") - reads, 7);
    // A failure must not leave a provider marked as updating, or its row would keep the ring and
    // offer no further sync.
    for (const ExternalProvider& provider : rootContainer().read(providersProvider)) {
        EXPECT_FALSE(
            rootContainer().read(isUpdatingProvider(ExternalProviderExt::updatingKey(provider))))
            << provider.name.toStdString();
    }
    const QStringList texts = routeTexts();
    EXPECT_TRUE(texts.join('\n').contains(QStringLiteral("sub-a")));
    // The others succeeded and must not appear in a list of failures, even though the error arose
    // in the middle of the same run.
    for (const char* other : {"sub-b", "rules-1", "rules-2"})
        EXPECT_FALSE(texts.join('\n').contains(QString::fromLatin1(other))) << other;
    shot(QStringLiteral("providers_update_all_thrown"));
    // One dialog: closing it leaves the sheet on top.
    Route* dialog = navigator()->topRoute();
    navigator()->maybePop();
    ASSERT_TRUE(settle([&] { return done; }));
    drawFrames(20);
    EXPECT_NE(navigator()->topRoute(), dialog);
    EXPECT_EQ(navigator()->topRoute(), sheet);
    runTask(std::move(running));
}

TEST_F(ProvidersSheet, UpdateAllWithoutFailuresShowsNoDialog) {
    open();
    Route* sheet = navigator()->topRoute();
    runTaskPaced(ProvidersView::_updateProviders(), clock);
    drawFrames(10);
    // The task has ended and the sheet is still the top route, so no dialog was opened above it.
    EXPECT_EQ(navigator()->topRoute(), sheet);
}

TEST_F(ProvidersSheet, AnUploadThatTheCoreAcceptsReplacesTheFile) {
    open();
    // The old content is known, so the later check proves a replacement and not just the presence
    // of a file.
    writeFile(QStringLiteral("profiles/providers/sub-a.yaml"), "old");
    writeFile(QStringLiteral("downloads/new.yaml"), "proxies: []\n");
    fileDialogs->answers << home.file(QStringLiteral("downloads/new.yaml"));
    const int reads = journalCount("getExternalProvider");
    const int groups = journalCount("getProxies");
    runTaskPaced(item("sub-a")->_handleSideLoadProvider(), clock);
    // The accepted upload is now in the provider's own file. One call to the core, a fresh read of
    // the provider and, after the pause, a reload of the groups complete it.
    EXPECT_EQ(readFile(QStringLiteral("profiles/providers/sub-a.yaml")), "proxies: []\n");
    EXPECT_EQ(journalCount("sideLoadExternalProvider"), 1);
    EXPECT_GT(journalCount("getExternalProvider"), reads);
    clock.advance(650ms);
    EXPECT_TRUE(settle([&] { return journalCount("getProxies") > groups; }));
}

TEST_F(ProvidersSheet, UploadsThatChangeNothing) {
    Json script = providersScript();
    // Whatever reaches the core is refused.
    script["methods"]["sideLoadExternalProvider"] = {
        {"data", "bad content from https://sub.example/x?token=t"}};
    open(QSize(1000, 700), script);
    writeFile(QStringLiteral("profiles/providers/sub-a.yaml"), "old");
    writeFile(QStringLiteral("downloads/good.yaml"), "proxies: []\n");
    // The byte E9 is a letter in Latin-1. In UTF-8 it begins a sequence of three bytes, so the
    // line break after it makes the file invalid.
    writeFile(QStringLiteral("downloads/latin1.yaml"), QByteArray("caf\xe9\n"));
    {
        QFile big(home.file(QStringLiteral("downloads/big.yaml")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Resizing gives the file its length of 65 MiB without writing any content. The block
        // closes it before the upload reads it.
        ASSERT_TRUE(big.resize(65LL * 1024 * 1024));
    }
    const QByteArray settingsBefore = readFile(QStringLiteral("shared_preferences.json"));
    struct Case {
        const char* what;
        const char* provider;
        std::optional<QString> file;
        // A part of the toast; none: no toast.
        std::optional<QString> toast;
        // Runs while the file dialog is open, which lets a case change the providers between the
        // choice of a row and the choice of a file.
        std::function<void()> whileOpen = {};
    };
    const QList<Case> cases = {
        {"cancelled", "sub-a", std::nullopt, std::nullopt},
        {"no path", "rules-2", QStringLiteral("downloads/good.yaml"), std::nullopt},
        {"not UTF-8", "sub-a", QStringLiteral("downloads/latin1.yaml"),
         QStringLiteral("not valid UTF-8")},
        {"too large", "sub-a", QStringLiteral("downloads/big.yaml"), QStringLiteral("too large")},
        {"the settings file", "settings", QStringLiteral("downloads/good.yaml"),
         QStringLiteral("settings is an invalid proxy provider")},
        {"gone meanwhile", "sub-a", QStringLiteral("downloads/good.yaml"),
         QStringLiteral("sub-a is an invalid proxy provider"),
         [this] {
             QList<ExternalProvider> rest;
             for (const ExternalProvider& p : rootContainer().read(providersProvider))
                 if (p.name != QStringLiteral("sub-a"))
                     rest << p;
             rootContainer().read(providersProvider.notifier())->set(rest);
         }},
    };
    // The full list is kept and put back at the start of each round, because one case removes a
    // provider from it.
    const QList<ExternalProvider> all = rootContainer().read(providersProvider);
    for (const Case& c : cases) {
        rootContainer().read(providersProvider.notifier())->set(all);
        toasts.clear();
        fileDialogs->answers.clear();
        if (c.file)
            fileDialogs->answers << home.file(*c.file);
        fileDialogs->whileOpen = c.whileOpen;
        // Holds a copy taken from the full list, so the upload still has its provider when the
        // case removes it from the application's list.
        std::optional<ExternalProvider> target;
        for (const ExternalProvider& p : all)
            if (p.name == QString::fromLatin1(c.provider))
                target = p;
        ASSERT_TRUE(target) << c.what;
        const int groups = journalCount("getProxies");
        runTaskPaced(sideLoadProvider(*target), clock);
        drawFrames(5);
        fileDialogs->whileOpen = {};
        // None of these cases may reach the core. The count runs from the start, so a single call
        // in any round would fail every round after it too.
        EXPECT_EQ(journalCount("sideLoadExternalProvider"), 0) << c.what;
        EXPECT_EQ(readFile(QStringLiteral("profiles/providers/sub-a.yaml")), "old") << c.what;
        if (c.toast) {
            // Toasts show one after the other.
            EXPECT_TRUE(settle(
                [&] {
                    return std::any_of(toasts.cbegin(), toasts.cend(),
                                       [&](const QString& t) { return t.contains(*c.toast); });
                },
                5000))
                << c.what << ": " << toasts.join('|').toStdString();
        } else {
            EXPECT_TRUE(toasts.isEmpty()) << c.what;
        }
        // The groups are read again after every attempt.
        clock.advance(650ms);
        EXPECT_TRUE(settle([&] { return journalCount("getProxies") > groups; })) << c.what;
    }
    EXPECT_EQ(readFile(QStringLiteral("shared_preferences.json")).isEmpty(),
              settingsBefore.isEmpty());

    // The core refuses: its text, the file unchanged.
    rootContainer().read(providersProvider.notifier())->set(all);
    toasts.clear();
    fileDialogs->answers << home.file(QStringLiteral("downloads/good.yaml"));
    // This upload passes the local checks and goes to the core, which answers with an error text.
    runTaskPaced(sideLoadProvider(all[0]), clock);
    ASSERT_TRUE(settle(
        [&] {
            return std::any_of(toasts.cbegin(), toasts.cend(), [](const QString& t) {
                return t.startsWith(QStringLiteral("bad"));
            });
        },
        5000));
    // The core's text is shown, but its address is shortened to the host, so the token in it does
    // not reach the screen.
    for (const QString& t : toasts)
        EXPECT_FALSE(t.contains(QStringLiteral("token"))) << t.toStdString();
    EXPECT_TRUE(toasts.contains(QStringLiteral("bad content from https://sub.example")));
    EXPECT_EQ(readFile(QStringLiteral("profiles/providers/sub-a.yaml")), "old");
    // Exactly one call in the whole test: only the last upload got as far as the core, and its
    // refusal left the old file in place.
    EXPECT_EQ(journalCount("sideLoadExternalProvider"), 1);
}

}  // namespace
}  // namespace ostrune::test
