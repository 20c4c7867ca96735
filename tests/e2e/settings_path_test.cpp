// Settings walked from the rail through the X server: the log switch offers the logs page with
// the core's lines on it; the mixed port reaches the running core and outlives a restart; the
// language changes the labels at once and stays after a restart.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>

#include "common/app_path.h"
#include "l10n/app_localizations.h"
#include "pages/home/navigation_pages.h"
#include "path_fixture.h"
#include "providers/runtime.h"
#include "views/config/port_dialog.h"
#include "views/logs/logs_view.h"
#include "widgets/list/options_dialog.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/modal_route.h"
#include "widgets/status/null_status.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// Changes one setting per test by way of the rail and the tools page, then looks for its effect
// outside the row that was clicked: log lines on a page, a request to the core, or labels across
// the window. The helpers read the live widgets or the configuration file at the moment of the
// call, so the same ones serve before and after a restart. Dialogs are recognised by the type of
// the top route's content, so only the one on top can be found.
class SettingsPath : public PathFixture {
public:
    // Null both when the top route is not a modal one and when its content is of another type.
    // Tests therefore use it to wait for a dialog to open and also for it to close.
    template <typename W>
    W* dialog() const {
        auto* route = dynamic_cast<ModalRoute*>(navigator()->topRoute());
        return route ? dynamic_cast<W*>(route->content()) : nullptr;
    }
    // Leaves the page on top through its back button.
    void back(const char* page) {
        QWidget* view = find<QWidget>(QString::fromLatin1(page));
        ASSERT_NE(view, nullptr) << page;
        key("Escape");
        // Waits until the page can no longer be found, so that the next step does not act while it
        // is still there. The frames drawn afterwards give the page below time to settle.
        ASSERT_TRUE(waitFor(qPrintable(QStringLiteral("leave ") + QLatin1String(page)),
                            [&] { return find<QWidget>(QString::fromLatin1(page)) == nullptr; }));
        drawFrames(20);
    }
    // Gives the labels in the rail's own order, or an empty list when there is no rail.
    QStringList railLabels() const {
        QStringList labels;
        if (auto* rail = find<AppNavigationRail>()) {
            for (const AppNavigationRail::Destination& d : rail->destinations())
                labels << d.label;
        }
        return labels;
    }
    // Needs the exact text on a visible label. Hidden labels are passed over, so a page kept out
    // of sight cannot satisfy a check or spoil one.
    bool labelShown(const QString& text) const {
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    }
    // A file that cannot be opened reads as an empty string, so a wait on its contents goes on
    // until the file is there.
    QString configYaml() const {
        QFile file(appPath().configFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(SettingsPath, TheLogSwitchOffersTheLogsPageWithTheCoresLines) {
    Steps steps(QStringLiteral("logs"));
    nlohmann::ordered_json script;
    // The outer braces hold two objects and so become a JSON array, sent in answer to startLog.
    // Inner lists made only of pairs that begin with a string become objects.
    script["on"]["startLog"] = {
        {{"type", "log"}, {"data", {{"LogLevel", "info"}, {"Payload", "core says hello"}}}},
        {{"type", "log"}, {"data", {{"LogLevel", "warning"}, {"Payload", "core warns once"}}}}};
    coreFiles.setScript(script);
    ASSERT_TRUE(mountAt(kWide));
    // Taken before the switch is touched; the rail must end up exactly one entry longer, for
    // example 6 after 5.
    const int navigationBefore = static_cast<int>(railLabels().size());
    ASSERT_TRUE(railTo(PageLabel::tools));
    tapRow(QStringLiteral("SettingItem"));
    ASSERT_TRUE(waitFor("the application settings open",
                        [&] { return find<QWidget>(QStringLiteral("ApplicationSettingView")); }));
    shot(steps, QStringLiteral("application_settings"));

    tapRow(QStringLiteral("OpenLogsItem"));
    ASSERT_TRUE(
        waitFor("the core is asked for its log", [&] { return journalCount("startLog") > 0; }));
    EXPECT_TRUE(waitFor("the rail offers the logs page",
                        [&] { return railLabels().size() == navigationBefore + 1; }));
    shot(steps, QStringLiteral("switched_on"));
    back("ApplicationSettingView");

    ASSERT_TRUE(railTo(PageLabel::logs));
    LogsView* page = find<LogsView>();
    ASSERT_NE(page, nullptr);
    // Reads the page again on each call, so the wait sees new lines and the failure message shows
    // the latest state.
    const auto shownPayloads = [&] {
        QStringList out;
        for (const Log& log : page->shown())
            out << log.payload;
        return out;
    };
    EXPECT_TRUE(waitFor(
        "the core's lines show within a second",
        [&] {
            // Both lines must be present, in any order, and other lines of the log do no harm.
            const QStringList shown = shownPayloads();
            return shown.contains(QStringLiteral("core says hello")) &&
                   shown.contains(QStringLiteral("core warns once"));
        },
        1000))
        << shownPayloads().join(" | ").toStdString();
    EXPECT_FALSE(page->emptyView()->isVisible());
    shot(steps, QStringLiteral("logs_page"));
}

TEST_F(SettingsPath, TheMixedPortReachesTheRunningCoreAndOutlivesARestart) {
    Steps steps(QStringLiteral("mixed_port"));
    ASSERT_TRUE(mountAt(kWide));
    ASSERT_TRUE(importProfile(kPathProfile));
    ASSERT_TRUE(railTo(PageLabel::tools));
    tapRow(QStringLiteral("ConfigItem"));
    tapRow(QStringLiteral("PortItem"));
    PortDialog* ports = nullptr;
    // The condition also stores the dialog, so ports is set once the wait has succeeded.
    ASSERT_TRUE(waitFor("the port dialog opens", [&] { return (ports = dialog<PortDialog>()); }));
    drawFrames(30);
    QPlainTextEdit* mixed = ports->field(PortDialog::mixed)->editor();
    // Without clearing, the typed digits would join the port already in the field.
    clearField(mixed);
    type(QStringLiteral("7899"));
    ASSERT_TRUE(waitFor("the field shows what was typed", [&] {
        return mixed->toPlainText() == QStringLiteral("7899");
    })) << mixed->toPlainText().toStdString();
    shot(steps, QStringLiteral("typed"));

    // Settled first: no update of the core is on its way.
    settle([] { return false; }, 1500);
    // The later checks compare with this count, so an update sent before the submit cannot pass
    // for the new one.
    const int updates = journalCount("updateConfig");
    click(ports->submitButton());
    const qint64 submitted = clock.monotonicMs();
    ASSERT_TRUE(waitFor("the dialog closes", [&] { return dialog<PortDialog>() == nullptr; }));
    // Stops 400 ms after the submit, short of the 500 ms that must pass before the update is sent.
    settle([&] { return clock.monotonicMs() - submitted >= 400; });
    EXPECT_EQ(journalCount("updateConfig"), updates) << "the change waits before it is sent";
    ASSERT_TRUE(waitFor("the core is updated", [&] {
        const auto params = lastParams("updateConfig");
        return journalCount("updateConfig") > updates && params.is_object() &&
               params.value("mixed-port", 0) == 7899;
    }));
    const qint64 after = clock.monotonicMs() - submitted;
    // The time is read once the wait has noticed the update, so it includes some polling; the
    // upper bound of 1500 leaves room for that.
    EXPECT_GE(after, 500);
    EXPECT_LE(after, 1500);
    shot(steps, QStringLiteral("sent"));

    ASSERT_TRUE(restart());
    EXPECT_TRUE(waitFor("the core starts with the port", [&] {
        return configYaml().contains(QStringLiteral("mixed-port: 7899"));
    })) << configYaml().left(400).toStdString();
    ASSERT_TRUE(railTo(PageLabel::tools));
    tapRow(QStringLiteral("ConfigItem"));
    tapRow(QStringLiteral("PortItem"));
    // The dialog has to be fetched again, since the earlier pointer belongs to the application
    // that was ended.
    ASSERT_TRUE(
        waitFor("the port dialog opens again", [&] { return (ports = dialog<PortDialog>()); }));
    drawFrames(30);
    EXPECT_EQ(ports->field(PortDialog::mixed)->editor()->toPlainText(), QStringLiteral("7899"));
    shot(steps, QStringLiteral("after_restart"));
}

TEST_F(SettingsPath, JapaneseRelabelsTheRailAndThePageAtOnceAndStaysAfterARestart) {
    Steps steps(QStringLiteral("language"));
    ASSERT_TRUE(mountAt(kWide));
    ASSERT_TRUE(railTo(PageLabel::tools));
    const QStringList english = railLabels();
    ASSERT_TRUE(english.contains(QStringLiteral("Tools"))) << english.join(",").toStdString();
    // The position is kept because the text will change; it finds the same destination in the
    // relabelled list.
    const qsizetype toolsIndex = english.indexOf(QStringLiteral("Tools"));
    EXPECT_TRUE(labelShown(QStringLiteral("Tools"))) << "the page's title";
    shot(steps, QStringLiteral("english"));
    // Gives the row's top edge in window coordinates, or -1 when the row is not there.
    const auto rowTop = [&] {
        QWidget* tile = rowTile(QStringLiteral("LocaleItem"));
        return tile ? tile->mapTo(window, QPoint()).y() : -1;
    };
    const int languageRowTop = rowTop();

    tapRow(QStringLiteral("LocaleItem"));
    OptionsDialog<QString>* options = nullptr;
    ASSERT_TRUE(waitFor("the languages are offered",
                        [&] { return (options = dialog<OptionsDialog<QString>>()); }));
    drawFrames(30);
    ListItem* japanese = nullptr;
    const QString name = AppLocalizations().byKey(QStringLiteral("ja"));
    // Looks for the language by the text on its row, so the order of the languages does not
    // matter.
    for (ListItem* row : options->rows()) {
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (label->text() == name)
                japanese = row;
        }
    }
    ASSERT_NE(japanese, nullptr) << "no Japanese among the languages";
    shot(steps, QStringLiteral("languages"));
    click(japanese->tile());
    ASSERT_TRUE(waitFor(
        "the rail relabels", [&] { return railLabels() != english; }, 2000));
    const QStringList relabelled = railLabels();
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(relabelled.size(), english.size());
    // One destination keeps its name in every language.
    const QString everywhere = pageLabelText(PageLabel::recommendations, nullptr);
    for (qsizetype i = 0; i < relabelled.size(); ++i) {
        // Skips the one exempt name; every other label must differ from its English one, so a rail
        // that is only partly relabelled fails.
        if (english[i] != everywhere)
            EXPECT_NE(relabelled[i], english[i]) << english[i].toStdString();
    }
    const QString toolsTitle = relabelled[toolsIndex];
    EXPECT_TRUE(waitFor(
        "the page's title relabels", [&] { return labelShown(toolsTitle); }, 2000))
        << toolsTitle.toStdString();
    EXPECT_FALSE(labelShown(QStringLiteral("Tools")));
    EXPECT_EQ(rowTop(), languageRowTop) << "the rows stay where they were";
    shot(steps, QStringLiteral("japanese"));

    ASSERT_TRUE(restart());
    // Checked without a wait: the labels must already be Japanese when restart returns.
    EXPECT_EQ(railLabels(), relabelled) << railLabels().join(",").toStdString();
    ASSERT_TRUE(railTo(PageLabel::tools));
    EXPECT_TRUE(labelShown(toolsTitle));
    shot(steps, QStringLiteral("after_restart"));
}

}  // namespace
}  // namespace ostrune::test
