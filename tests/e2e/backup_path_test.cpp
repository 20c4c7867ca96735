// A backup to a local file from the backup page, then a restore of it into a fresh home, through
// the X server: the profiles with their files, the rules, the scripts and the settings come back,
// and the restored current profile is there.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "common/app_path.h"
#include "l10n/app_localizations.h"
#include "models/script.h"
#include "path_fixture.h"
#include "providers/database_lists.h"
#include "providers/settings.h"
#include "run_task.h"
#include "views/backup/backup_and_restore.h"
#include "views/backup/restore_options_dialog.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/profiles_view.h"

namespace ostrune::test {
namespace {

// Saved as the script's content, then compared with what ScriptExt::content() gives after the
// restore, so the whole text has to come through the archive unchanged.
constexpr char kScriptText[] = "const main = (config) => { config.mode = 'rule'; return config; }";
// Both the input of Rule::parse() and the text expected from RuleExt::rawValue(), so it must be
// spelled just as rawValue() prints the rule.
constexpr char kRuleLine[] = "DOMAIN-SUFFIX,ads.example.com,REJECT";

class BackupPath : public PathFixture {
public:
    // Holds the archive apart from the files of the home, because it has to outlast
    // emptyTheHome(), which runs between the backup and the restore.
    QTemporaryDir elsewhere;

    QList<Profile> profiles() const { return rootContainer().read(profilesProvider); }
    // The stored lists, watched while the test reads them.
    struct Lists {
        rx::Subscription<rx::AsyncValue<QList<Rule>>> rules;
        rx::Subscription<rx::AsyncValue<QList<Script>>> scripts;

        // A list without a value yet reads as empty here, the same as a list that holds nothing,
        // so the test polls for the expected contents instead of looking once.
        QList<Script> scriptList() const { return scripts.read().valueOr(QList<Script>()); }
        QStringList ruleLines() const {
            QStringList lines;
            for (const Rule& rule : rules.read().valueOr(QList<Rule>()))
                lines << RuleExt::rawValue(rule);
            return lines;
        }
    };
    // The callbacks are empty because the test polls the values through read(). The subscriptions
    // come from the root container of the moment, so a new pair is taken after the program is
    // mounted again.
    Lists watchLists() const {
        return Lists{rootContainer().listen(globalRulesProvider, [](const auto&) {}),
                     rootContainer().listen(scriptsProvider, [](const auto&) {})};
    }
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The backup page, from the tools page.
    void openBackupPage(Steps& steps, const QString& name) {
        // A failed ASSERT returns from the function it stands in, here from this helper and not
        // from the test that called it. That is also why the helper returns void.
        ASSERT_TRUE(railTo(PageLabel::tools));
        tapRow(QStringLiteral("BackupItem"));
        ASSERT_TRUE(waitFor("the backup page opens", [&] { return find<BackupAndRestore>(); }));
        shot(steps, name);
    }
    // Waits for the message that ends an operation, pictures it and answers it.
    void acknowledge(Steps& steps, const QString& text, const QString& name) {
        // The text and the button are waited for together, because the click below looks the
        // button up again and needs it to be there.
        ASSERT_TRUE(waitFor(qPrintable(QStringLiteral("told: ") + text), [&] {
            return dialogText().contains(text) && dialogButton(AppLocalizations().confirm());
        })) << dialogText().toStdString();
        shot(steps, name);
        click(dialogButton(AppLocalizations().confirm()));
        ASSERT_TRUE(noDialog("the message closes"));
    }

    // Everything of the home goes but what the stand-in core and the start need.
    void emptyTheHome() {
        // Compared by name with the top-level entries only, so a kept directory such as assets
        // stays with everything in it.
        const QSet<QString> keep{QFileInfo(coreFiles.scriptPath()).fileName(),
                                 QFileInfo(coreFiles.journalPath()).fileName(),
                                 QStringLiteral("assets")};
        QDir dir(home.path());
        // AllEntries alone leaves out dot files and, on Unix, sockets, pipes and broken links;
        // Hidden and System bring them into the list.
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot)) {
            if (keep.contains(entry.fileName()))
                continue;
            // A link to a directory is removed as a link. Removing recursively through it would
            // delete the contents of the directory it points to.
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
        // The tmp directory is not among the kept names, so the loop above removes it when it is
        // there. It is made again before the next mount.
        QDir().mkpath(home.file(QStringLiteral("tmp")));
    }
};

// The program is mounted twice. The first mount fills the home and saves the archive, and the
// second starts on the emptied home. The profile list, the current id and the bytes of the
// profile's file are recorded before unmount(), since they are what the restored state is measured
// against.
TEST_F(BackupPath, ABackupRestoredIntoAFreshHomeBringsEverythingBack) {
    Steps steps(QStringLiteral("backup_restore"));
    ASSERT_TRUE(elsewhere.isValid());
    Config settings;
    // Stored before the first mount so that the program starts with them. The port 7899 and
    // openLogs are the two settings looked for again after the restore.
    settings.appSettingProps.disclaimerAccepted = true;
    settings.appSettingProps.openLogs = true;
    settings.patchClashConfig.mixedPort = 7899;
    storeConfig(settings.toJson());
    ASSERT_TRUE(mountAt(kWide));
    // What a person built up before: a profile, a rule, a script.
    ASSERT_TRUE(importProfile(kPathProfile, QStringLiteral("Office.yaml")));
    std::optional<Lists> lists = watchLists();
    rootContainer()
        .read(globalRulesProvider.notifier())
        ->put(Rule::parse(QLatin1String(kRuleLine)));
    // The text is saved first, and the script that save() returns is the one put into the list.
    const Script script = runTask(ScriptExt::save(Script::create(QStringLiteral("Rule mode")),
                                                  QString::fromLatin1(kScriptText)));
    runTask(rootContainer().read(scriptsProvider.notifier())->putChecked(script));
    // The rule's put() is not waited for above, so both lists are polled until they show the new
    // entries; a backup begun earlier could miss them.
    ASSERT_TRUE(waitFor("the rule and the script are stored", [&] {
        return lists->ruleLines() == QStringList{kRuleLine} && lists->scriptList().size() == 1;
    }));
    lists.reset();
    const QList<Profile> profilesBefore = profiles();
    ASSERT_EQ(profilesBefore.size(), 1);
    const qint64 current = profilesBefore.first().id;
    ASSERT_EQ(rootContainer().read(currentProfileIdProvider), current);
    const QByteArray profileBytes = bytesOf(appPath().getProfilePath(current));
    // bytesOf() also gives an empty array for a file it cannot open. Without this check a missing
    // file before and after would compare as equal.
    ASSERT_FALSE(profileBytes.isEmpty());

    openBackupPage(steps, QStringLiteral("backup_page"));
    const QString archive = elsewhere.filePath(QStringLiteral("my-backup.zip"));
    // Queued before the tap, so the answer is ready when the row asks for a file name. The number
    // of calls is noted too, to show that exactly one dialog was asked for.
    fileDialogs->answers << archive;
    const qsizetype dialogsBefore = fileDialogs->calls.size();
    tapRow(QStringLiteral("LocalBackupItem"));
    acknowledge(steps, AppLocalizations().backupSuccess(), QStringLiteral("backed_up"));
    ASSERT_EQ(fileDialogs->calls.size(), dialogsBefore + 1);
    EXPECT_EQ(fileDialogs->calls.last().kind, QStringLiteral("save"));
    EXPECT_TRUE(bytesOf(archive).startsWith("PK")) << "a zip archive where it was saved";

    // A fresh home: nothing of the first one left.
    unmount();
    endCodes.clear();
    emptyTheHome();
    ASSERT_TRUE(mountAt(kWide));
    ASSERT_TRUE(profiles().isEmpty());
    // If the fresh home already had this port, the check for 7899 at the end would pass without a
    // restore.
    ASSERT_NE(rootContainer().read(patchClashConfigProvider).mixedPort, 7899);
    openBackupPage(steps, QStringLiteral("fresh_home"));
    fileDialogs->answers << archive;
    tapRow(QStringLiteral("LocalRestoreItem"));
    RestoreOptionsDialog* options = nullptr;
    // The condition assigns as well as tests, so options points to the dialog that the last poll
    // found.
    ASSERT_TRUE(waitFor("the restore asks what to bring back",
                        [&] { return (options = dialogOnTop<RestoreOptionsDialog>()); }));
    drawFrames(30);
    shot(steps, QStringLiteral("restore_options"));
    // The count guards the index below. The second choice is taken, and the checks further down
    // expect settings as well as profiles from it.
    ASSERT_EQ(options->rows().size(), 2);
    click(options->rows()[1]->tile());
    acknowledge(steps, AppLocalizations().restoreSuccess(), QStringLiteral("restored"));
    EXPECT_EQ(fileDialogs->calls.last().kind, QStringLiteral("open"));

    ASSERT_TRUE(waitFor("the profiles come back", [&] {
        return toSeconds(profiles()) == toSeconds(profilesBefore);
    })) << profiles().size();
    lists = watchLists();
    EXPECT_EQ(bytesOf(appPath().getProfilePath(current)), profileBytes);
    EXPECT_TRUE(waitFor("the rule comes back", [&] {
        return lists->ruleLines() == QStringList{kRuleLine};
    })) << lists->ruleLines().join(" | ").toStdString();
    ASSERT_TRUE(waitFor("the script comes back", [&] { return lists->scriptList().size() == 1; }));
    const Script restored = lists->scriptList().first();
    lists.reset();
    EXPECT_EQ(restored.label, QStringLiteral("Rule mode"));
    EXPECT_EQ(runTask(ScriptExt::content(restored)), QString::fromLatin1(kScriptText));
    EXPECT_EQ(rootContainer().read(patchClashConfigProvider).mixedPort, 7899);
    EXPECT_TRUE(rootContainer().read(appSettingProvider).openLogs);
    // An id alone could name a profile that did not come back, so it is looked up in the restored
    // list and its file is checked too.
    const std::optional<qint64> restoredCurrent = rootContainer().read(currentProfileIdProvider);
    ASSERT_TRUE(restoredCurrent);
    EXPECT_TRUE(ProfilesExt::getProfile(profiles(), *restoredCurrent).has_value())
        << "the current profile is one of the restored";
    EXPECT_TRUE(QFileInfo::exists(appPath().getProfilePath(*restoredCurrent)));

    // The card, as a person checks it.
    ASSERT_TRUE(railTo(PageLabel::profiles));
    ProfilesView* page = find<ProfilesView>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(waitFor("the restored card shows", [&] {
        // Looked up at every poll and tested for null, since the page may not have built the card
        // yet.
        ProfileItem* card = page->itemOf(current);
        return card && card->isVisible() && card->isSelected();
    }));
    shot(steps, QStringLiteral("profiles_back"));
}

}  // namespace
}  // namespace ostrune::test
