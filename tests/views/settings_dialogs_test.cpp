// The settings pages' dialogs and pages on the running application: what the port dialog, the
// keep-alive and test-URL dialogs and the options dialogs accept and store, the tools page's
// sections, the DNS reset and the developer tools.
#include <gtest/gtest.h>
#include <QScrollBar>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTextEdit>

#include "actions/controller_secret.h"
#include "widgets/list/lazy_list_view.h"

#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "settings_fixture.h"
#include "views/config/advanced_config_view.h"
#include "views/config/config_view.h"
#include "views/config/port_dialog.h"
#include "views/developer/developer_view.h"
#include "views/tools/tools_view.h"
#include "widgets/dialog/add_dialog.h"
#include "widgets/editor/map_input_page.h"
#include "widgets/list/list_header.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// One node, one group to select it and a final rule that sends everything there. It is imported by
// the tests that need the core to run with a profile.
constexpr char kProfile[] = R"(mixed-port: 7890
proxies:
  - {name: "Tokyo 01", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}
proxy-groups:
  - {name: "Proxy", type: select, proxies: ["Tokyo 01"]}
rules:
  - MATCH,Proxy
)";

// One fixture serves the whole file; the aliases further down only give each group of tests its
// own suite name. A test changes a setting through a dialog or through change(), then reads the
// provider, the saved files or the core's journal to see what was really stored.
class SettingsDialogs : public SettingsFixture {
public:
    // Returns a copy of the state at the moment of the call, so a value kept before an action
    // serves as a snapshot to compare with patch() afterwards.
    PatchClashConfig patch() const { return rootContainer().read(patchClashConfigProvider); }
    AppSettingProps appSetting() const { return rootContainer().read(appSettingProvider); }
    // Edits a setting past the user interface, to prepare a state or to act as a change from
    // elsewhere while a dialog is open. The frames let the widgets on show follow the new value.
    template <typename N, typename F>
    void change(const rx::NotifierProvider<N>& provider, F edit) {
        updateSetting(provider, edit);
        drawFrames(5);
    }

    // Presses the button labelled text in the dialog on top.
    void press(const QString& text) {
        // Only the dialog on top is searched, so a button with the same label in a dialog beneath
        // it is never pressed.
        ModalRoute* route = dialogRoute();
        ASSERT_NE(route, nullptr) << "no dialog";
        for (auto* button : route->view()->findChildren<QPushButton*>()) {
            if (button->text() == text) {
                // The click may close the dialog and destroy its buttons, so the loop is left at
                // once and the list of pointers is not touched again.
                click(button);
                return;
            }
        }
        FAIL() << "no button " << text.toStdString();
    }
    // Presses Confirm in the message dialog on top.
    void confirm() { press(AppLocalizations().confirm()); }
    // The labels and text views of the dialog on top.
    QStringList dialogTexts() const {
        // The long text of a message can sit in a QTextEdit, which holds no labels, so its plain
        // text is added separately.
        QStringList texts = topRouteTexts();
        if (ModalRoute* route = dialogRoute()) {
            for (auto* view : route->view()->findChildren<QTextEdit*>())
                texts << view->toPlainText();
        }
        return texts;
    }

    // Gives nullptr when the page or the dialog does not open. It returns a value and so cannot
    // use ASSERT itself; each caller checks the pointer.
    PortDialog* openPorts() {
        if (!open<ConfigView>())
            return nullptr;
        tapRow(QStringLiteral("PortItem"));
        return dialog<PortDialog>();
    }

    // Counts the updateConfig calls in the core's journal. The count runs on from the start of the
    // application, so a test compares two readings instead of expecting a fixed number.
    int updates() const {
        return static_cast<int>(coreFiles.journalMethods().count(QStringLiteral("updateConfig")));
    }
};

using PortDialogTest = SettingsDialogs;

TEST_F(PortDialogTest, MixedPortBoundsAreInclusive) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // The two ends of the range and the first value beyond each of them. 0 is refused as well,
    // although it is what an optional port holds while it is off.
    const Case cases[] = {
        {"1024", true}, {"49151", true}, {"1023", false}, {"49152", false}, {"0", false}};
    ASSERT_TRUE(open<ConfigView>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tapRow(QStringLiteral("PortItem"));
        PortDialog* ports = dialog<PortDialog>();
        ASSERT_NE(ports, nullptr);
        retype(ports->field(PortDialog::mixed), QString::fromLatin1(c.text));
        // Read before the submit button is pressed, so the message has to come from the typing
        // alone.
        EXPECT_EQ(
            ports->field(PortDialog::mixed)->errorText(),
            c.accepted ? QString() : QStringLiteral("Mixed Port must be between 1024 and 49151"))
            << "shown while typing";
        // The button is pressed for refused values too: submitting must keep the very same dialog
        // open, which the pointer comparison below shows.
        click(ports->submitButton());
        if (c.accepted) {
            EXPECT_EQ(dialog<PortDialog>(), nullptr);
            EXPECT_EQ(patch().mixedPort, QString::fromLatin1(c.text).toLongLong());
            // The optional ports stay off together without a conflict.
            EXPECT_EQ(patch().port, 0);
            EXPECT_EQ(patch().socksPort, 0);
        } else {
            ASSERT_EQ(dialog<PortDialog>(), ports) << "stays open";
            // Closes the refused dialog; otherwise it would cover the row that the next case taps.
            tapBarrier();
        }
    }
}

// The mixed port still has its default of 7890. "07890" differs from it as text but is the same
// number, so a comparison of the typed strings would let the conflict through.
TEST_F(PortDialogTest, SamePortByValueConflictsOnBothFieldsAndStoresNothing) {
    PortDialog* ports = openPorts();
    ASSERT_NE(ports, nullptr);
    const PatchClashConfig before = patch();
    // The HTTP field belongs to the part that is folded away at first, so the dialog is expanded
    // before typing into it.
    click(ports->expandButton());
    EXPECT_TRUE(ports->isExpanded());
    retype(ports->field(PortDialog::http), QStringLiteral("07890"));
    click(ports->submitButton());
    // The mixed field was not edited, yet it carries the message as well, since the conflict
    // belongs to both fields.
    EXPECT_EQ(ports->field(PortDialog::mixed)->errorText(),
              QStringLiteral("Please enter a different port"));
    EXPECT_EQ(ports->field(PortDialog::http)->errorText(),
              QStringLiteral("Please enter a different port"));
    EXPECT_EQ(dialog<PortDialog>(), ports);
    EXPECT_EQ(patch(), before);
}

// A bad value is typed into an optional field and then folded away. Submitting has to unfold the
// dialog again, or it would be refused with no visible reason.
TEST_F(PortDialogTest, AnInvalidHiddenFieldExpandsTheDialog) {
    PortDialog* ports = openPorts();
    ASSERT_NE(ports, nullptr);
    const PatchClashConfig before = patch();
    click(ports->expandButton());
    retype(ports->field(PortDialog::socks), QStringLiteral("abc"));
    click(ports->expandButton());
    // Lets the folding finish, so the expanded state seen after submitting can only come from the
    // submit.
    drawFrames(20);
    ASSERT_FALSE(ports->isExpanded());
    click(ports->submitButton());
    // The state changes with the click, while the field becomes visible only as the dialog
    // unfolds, hence the frames before the next check.
    EXPECT_TRUE(ports->isExpanded());
    drawFrames(20);
    EXPECT_TRUE(ports->field(PortDialog::socks)->isVisible());
    EXPECT_EQ(ports->field(PortDialog::socks)->errorText(),
              QStringLiteral("Socks Port must be a number"));
    EXPECT_EQ(patch(), before);
}

// The SOCKS port changes behind the open dialog and only the mixed port is edited in it.
// Submitting must store the edited field alone: writing back all values from the time of opening
// would replace 7000 by the older one.
TEST_F(PortDialogTest, SubmitKeepsAPortChangedElsewhereWhileOpen) {
    PortDialog* ports = openPorts();
    ASSERT_NE(ports, nullptr);
    change(patchClashConfigProvider, [](PatchClashConfig& c) { c.socksPort = 7000; });
    retype(ports->field(PortDialog::mixed), QStringLiteral("7891"));
    // The key goes to the inner editor, which holds the focus while typing, so this submits
    // without the button.
    QTest::keyClick(ports->field(PortDialog::mixed)->editor(), Qt::Key_Return);
    drawFrames(20);
    EXPECT_EQ(dialog<PortDialog>(), nullptr) << "Enter submits";
    EXPECT_EQ(patch().mixedPort, 7891);
    EXPECT_EQ(patch().socksPort, 7000);
}

TEST_F(PortDialogTest, ResetConfirmedStoresTheDefaultsAndClosesBothDialogs) {
    ASSERT_TRUE(open<ConfigView>());
    // All five ports get values other than their defaults, so each one shows whether it was reset.
    // IPv6 is switched on as a neighbour in the same configuration that the reset must leave
    // alone.
    change(patchClashConfigProvider, [](PatchClashConfig& c) {
        c.mixedPort = 8000;
        c.port = 8001;
        c.socksPort = 8002;
        c.redirPort = 8003;
        c.tproxyPort = 8004;
        c.ipv6 = true;
    });
    tapRow(QStringLiteral("PortItem"));
    PortDialog* ports = dialog<PortDialog>();
    ASSERT_NE(ports, nullptr);
    click(ports->resetButton());
    // The question lies on top of the port dialog, and press() looks only at the top, so this
    // answers the question.
    confirm();
    drawFrames(20);
    EXPECT_EQ(dialogRoute(), nullptr) << "both dialogs closed";
    const PatchClashConfig after = patch();
    // The mixed port returns to 7890 and the four optional ones to 0, which means off.
    EXPECT_EQ((QList<qint64>{after.mixedPort, after.port, after.socksPort, after.redirPort,
                             after.tproxyPort}),
              (QList<qint64>{7890, 0, 0, 0, 0}));
    EXPECT_TRUE(after.ipv6);
    ASSERT_NE(row(QStringLiteral("PortItem")), nullptr);
    // The row is read from the page that stayed open below the dialogs, to show that it follows
    // the stored value without being opened again.
    const QStringList texts = [&] {
        QStringList all;
        for (QLabel* label : row(QStringLiteral("PortItem"))->findChildren<QLabel*>())
            all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral("7890"))) << texts.join(", ").toStdString();
}

// 9999 is inside the allowed range, so only the dismissal can keep it from being stored.
TEST_F(PortDialogTest, ATapOutsideStoresNothing) {
    PortDialog* ports = openPorts();
    ASSERT_NE(ports, nullptr);
    const PatchClashConfig before = patch();
    retype(ports->field(PortDialog::mixed), QStringLiteral("9999"));
    tapBarrier();
    EXPECT_EQ(dialog<PortDialog>(), nullptr);
    EXPECT_EQ(patch(), before);
}

using ConfigViewTest = SettingsDialogs;

// A case without a stored value expects a refusal with the given message. Negative numbers and
// zero are accepted, as the only demands are some text and a whole number.
TEST_F(ConfigViewTest, KeepAliveIntervalTakesAnyWholeNumber) {
    struct Case {
        const char* text;
        std::optional<qint64> stored;
        const char* message;
    };
    const Case cases[] = {{"abc", std::nullopt, "Interval must be a number"},
                          {"", std::nullopt, "Interval cannot be empty"},
                          {"-5", -5, ""},
                          {"0", 0, ""},
                          {"30", 30, ""}};
    ASSERT_TRUE(open<ConfigView>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every round starts from 45, which no case enters, so a refused input can be told from an
        // accepted one.
        change(patchClashConfigProvider, [](PatchClashConfig& p) { p.keepAliveInterval = 45; });
        tapRow(QStringLiteral("KeepAliveIntervalItem"));
        submitInput(QString::fromLatin1(c.text));
        auto* input = dialog<InputDialog>();
        // An accepted value closes the dialog; a refused one leaves it open, and it has to be
        // dismissed before the next row can be tapped.
        if (c.stored) {
            EXPECT_EQ(input, nullptr);
            EXPECT_EQ(patch().keepAliveInterval, *c.stored);
        } else {
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->field()->errorText(), QString::fromLatin1(c.message));
            EXPECT_EQ(patch().keepAliveInterval, 45);
            tapBarrier();
        }
    }
    // Reset gives 30 at once.
    change(patchClashConfigProvider, [](PatchClashConfig& p) { p.keepAliveInterval = 45; });
    tapRow(QStringLiteral("KeepAliveIntervalItem"));
    auto* input = dialog<InputDialog>();
    ASSERT_NE(input, nullptr);
    // The first button is the reset here. It stores the default and closes the dialog with no
    // further question.
    click(input->firstButton());
    EXPECT_EQ(dialog<InputDialog>(), nullptr);
    EXPECT_EQ(patch().keepAliveInterval, 30);
}

TEST_F(ConfigViewTest, TestUrlNeedsAKnownSchemeAndAHost) {
    // The first refused text has no scheme. The second has one, but a file URL with three slashes
    // has an empty host and so names no server to test against.
    const std::pair<const char*, bool> cases[] = {{"http://example.com/a", true},
                                                  {"https://example.com/b", true},
                                                  {"ftp://files.example.com/c", true},
                                                  {"example.com", false},
                                                  {"file:///etc/hosts", false}};
    ASSERT_TRUE(open<ConfigView>());
    for (const auto& [text, accepted] : cases) {
        SCOPED_TRACE(text);
        // Taken anew in every round, since accepted addresses change the setting: after the third
        // case the refused ones must leave the FTP address in place.
        const QString before = appSetting().testUrl;
        tapRow(QStringLiteral("TestUrlItem"));
        submitInput(QString::fromLatin1(text));
        if (accepted) {
            EXPECT_EQ(appSetting().testUrl, QString::fromLatin1(text));
        } else {
            auto* input = dialog<InputDialog>();
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->field()->errorText(), QStringLiteral("Test url must be a url"));
            EXPECT_EQ(appSetting().testUrl, before);
            tapBarrier();
        }
    }
}

// Default stores no value, a dismissal nothing, an option its value.
TEST_F(ConfigViewTest, OptionsRowsDefaultDismissAndChoice) {
    ASSERT_TRUE(open<ConfigView>());
    tapRow(QStringLiteral("UaItem"));
    // Options are chosen by position. Position 0 in this list is Default, so 2 picks a real user
    // agent.
    choose<QString>(2);
    EXPECT_EQ(patch().globalUa, QStringLiteral("ClashforWindows/0.19.23"));
    tapRow(QStringLiteral("UaItem"));
    // The dismissal follows a stored choice on purpose: a dialog that returned "no value" when
    // closed would wrongly clear it, just as Default does.
    tapBarrier();
    EXPECT_EQ(patch().globalUa, QStringLiteral("ClashforWindows/0.19.23")) << "dismissed";
    tapRow(QStringLiteral("UaItem"));
    choose<QString>(0);
    // Default is stored as the absence of a value, not as a text; the word appears only in the
    // row's label, which is checked below.
    EXPECT_EQ(patch().globalUa, std::nullopt);
    QStringList texts;
    for (QLabel* label : row(QStringLiteral("UaItem"))->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Default"))) << texts.join(", ").toStdString();

    // The log level is a plain enum, not an optional value, so here only a choice and a dismissal
    // are tried.
    tapRow(QStringLiteral("LogLevelItem"));
    choose<LogLevel>(1);
    EXPECT_EQ(patch().logLevel, LogLevel::info);
    tapRow(QStringLiteral("LogLevelItem"));
    tapBarrier();
    EXPECT_EQ(patch().logLevel, LogLevel::info) << "dismissed";
}

// The core hears the mixed port 600 ms after the change; the geodata loader and the hosts wait
// for the next application of the profile.
TEST_F(ConfigViewTest, OnlyCoreUpdateParametersReachTheRunningCore) {
    // The window and a profile are needed first, so that there is a running core whose calls can
    // be counted.
    ASSERT_TRUE(mountAt(QSize(1000, 760)));
    ASSERT_TRUE(importProfile(kProfile));
    ASSERT_TRUE(open<ConfigView>());
    // A condition that is never true makes settle wait the full 1500 ms. The updates caused by the
    // start and the import run out in that time, so that none is counted as an effect of the
    // changes below.
    settle([] { return false; }, 1500);
    const int before = updates();
    tapRow(QStringLiteral("GeodataLoaderItem"));
    change(patchClashConfigProvider, [](PatchClashConfig& c) {
        c.hosts.insert(QStringLiteral("a.example"), QStringLiteral("10.0.0.1"));
    });
    // Longer than the 600 ms delay, so an update started by one of the two changes would have
    // arrived by now.
    settle([] { return false; }, 1500);
    EXPECT_EQ(updates(), before);
    PortDialog* ports = dialog<PortDialog>();
    tapRow(QStringLiteral("PortItem"));
    ports = dialog<PortDialog>();
    ASSERT_NE(ports, nullptr);
    retype(ports->field(PortDialog::mixed), QStringLiteral("7899"));
    click(ports->submitButton());
    // The same counter has to rise now, which also shows that the silence before was not due to a
    // core that hears nothing.
    EXPECT_TRUE(settle([&] { return updates() > before; }, 5000));
}

// The secret reaches config.yaml and the clipboard, never the settings file.
TEST_F(ConfigViewTest, ControllerSecretStaysOutOfTheSettings) {
    ASSERT_TRUE(mountAt(QSize(1000, 760)));
    ASSERT_TRUE(importProfile(kProfile));
    ASSERT_TRUE(open<ConfigView>());
    // The row for copying the secret exists only while the controller is open, so it must be
    // missing before the switch is tapped.
    EXPECT_EQ(find<SettingRow>(QStringLiteral("CopySecretItem")), nullptr) << "hidden while closed";
    tapRow(QStringLiteral("ExternalControllerItem"));
    const QString key = QString::fromLatin1(kControllerSecretKey);
    // The secret is created and written after the tap, so both places are awaited. Whether the
    // entry exists is asked first, because reading it through the index operator could itself
    // create it.
    ASSERT_TRUE(settle([&] {
        return credentials->entries.contains(key) &&
               readFile(QStringLiteral("config.yaml")).contains(credentials->entries[key].toUtf8());
    }));
    const QString secret = credentials->entries[key];
    // The whole saved configuration is searched as text, so the secret would be found under
    // whatever key it was stored.
    EXPECT_FALSE(QString::fromStdString(savedConfig().dump()).contains(secret));
    // The row lies below the fold of the lazy list: scrolled to, as a person would.
    auto* list = find<LazyListView>();
    ASSERT_NE(list, nullptr);
    // A lazy list builds rows only near the visible part, so the row could not be found before
    // scrolling to the end.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    drawFrames(10);
    tapRow(QStringLiteral("CopySecretItem"));
    EXPECT_TRUE(settle([&] { return QGuiApplication::clipboard()->text() == secret; }, 3000));
    EXPECT_TRUE(toasts.contains(QStringLiteral("Copy success")));
}

// The editor refuses an empty and a repeated key; what it hands back on leaving replaces the
// hosts whole, in its order: a deleted entry goes, a new one comes last.
TEST_F(ConfigViewTest, HostsEditorReplacesTheHostsWhole) {
    // The stored order is b, a. Removing b and adding c must give a, c, which tells a whole
    // replacement from a merge: a merge into the stored hosts would keep b.
    ASSERT_TRUE(open<ConfigView>());
    change(patchClashConfigProvider, [](PatchClashConfig& c) {
        // Starts from an empty map, so the test knows both the entries and their order.
        c.hosts = OrderedTextMap{};
        c.hosts.insert(QStringLiteral("b.example"), QStringLiteral("10.0.0.2"));
        c.hosts.insert(QStringLiteral("a.example"), QStringLiteral("10.0.0.1"));
    });
    // Serves twice: to show that nothing is stored while the page is open, and as the base of the
    // expected result at the end.
    const PatchClashConfig before = patch();
    tapRow(QStringLiteral("HostsItem"));
    MapInputPage* page = nullptr;
    // The page found by the condition is kept in page, so the wait and the lookup are one step.
    ASSERT_TRUE(settle([&] { return (page = find<MapInputPage>()) != nullptr; }, 5000));
    drawFrames(30);
    EXPECT_TRUE(topRouteTexts().contains(QStringLiteral("Hosts")))
        << topRouteTexts().join(", ").toStdString();
    EXPECT_EQ(page->map(), before.hosts) << "opens on the stored hosts";

    struct Attempt {
        const char* key;
        const char* value;
        const char* keyError;
    };
    // A null keyError marks the accepted entry. Its value holds a comma and two addresses and must
    // come through as one text, which is checked after leaving.
    const Attempt attempts[] = {
        {"", "10.0.0.9", "Key cannot be empty"},
        {"a.example", "10.0.0.9", "Current Key already exists"},
        {"c.example", "10.0.0.3, 10.0.0.4", nullptr},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.key);
        ASSERT_NE(page->mainAction(), nullptr);
        click(page->mainAction());
        AddDialog* add = nullptr;
        ASSERT_TRUE(settle([&] { return (add = find<AddDialog>()) != nullptr; }, 5000));
        retype(add->keyInput(), QString::fromLatin1(a.key));
        retype(add->valueInput(), QString::fromLatin1(a.value));
        click(add->confirmButton());
        if (a.keyError) {
            ASSERT_EQ(find<AddDialog>(), add) << "stays open";
            EXPECT_EQ(add->keyInput()->errorText(), QString::fromLatin1(a.keyError));
            // Closes only the add dialog; the page below stays, with the entries gathered so far.
            tapBarrier();
            ASSERT_TRUE(settle([&] { return find<AddDialog>() == nullptr; }, 5000));
        } else {
            ASSERT_TRUE(settle([&] { return find<AddDialog>() == nullptr; }, 5000));
        }
        // The page works on its own copy of the map, so even the accepted entry is not in the
        // settings before the page is left.
        EXPECT_EQ(patch(), before) << "nothing stored while the editor is open";
    }
    // Selects the entry directly through the page's own handler instead of by a tap on the row.
    page->_handleSelected(QStringLiteral("b.example"));
    drawFrames(5);
    ASSERT_NE(page->editAction(), nullptr);
    // With an entry selected this action removes it, as the missing b in the final keys shows.
    click(page->editAction());
    // Leaving is what hands the map back. The wait and the frames that follow give the page time
    // to close and its result time to be stored.
    Navigator::back(window);
    ASSERT_TRUE(settle([&] { return find<MapInputPage>() == nullptr; }, 5000));
    drawFrames(20);

    EXPECT_EQ(patch().hosts.keys(),
              (QList<QString>{QStringLiteral("a.example"), QStringLiteral("c.example")}));
    EXPECT_EQ(patch().hosts.value(QStringLiteral("c.example")),
              QStringLiteral("10.0.0.3, 10.0.0.4"));
    // The expected value is the old configuration with just the new hosts put in, so a change to
    // some other field on the way would fail the comparison.
    PatchClashConfig expected = before;
    expected.hosts = patch().hosts;
    EXPECT_EQ(patch(), expected) << "only the hosts change";
}

using ToolsViewTest = SettingsDialogs;

// The short names of the visible rows in the more section. Hidden rows are left out, as the page
// may keep widgets it does not show.
QStringList moreRows(QWidget* tools) {
    QStringList names;
    for (ListItem* item : tools->findChildren<ListItem*>()) {
        // The rows are recognised by the prefix "more_", whose five characters are then cut off:
        // "more_logs" gives "logs".
        if (item->objectName().startsWith(QLatin1String("more_")) && item->isVisible())
            names << item->objectName().mid(5);
    }
    return names;
}

TEST_F(ToolsViewTest, MoreFollowsTheWidthAndTheLog) {
    struct Case {
        int width;
        bool logs;
        QStringList rows;
    };
    // At 1000 wide only the resources row is listed, whether logs are on or off. At 500 the
    // section also takes in requests and connections, and the logs row joins them only while logs
    // are on.
    const Case cases[] = {
        {1000, false, {QStringLiteral("resources")}},
        {1000, true, {QStringLiteral("resources")}},
        {500,
         false,
         {QStringLiteral("requests"), QStringLiteral("connections"), QStringLiteral("resources")}},
        {500,
         true,
         {QStringLiteral("requests"), QStringLiteral("connections"), QStringLiteral("resources"),
          QStringLiteral("logs")}},
    };
    ASSERT_TRUE(mountAt(QSize(1000, 760)));
    ASSERT_TRUE(goTo(PageLabel::tools));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.logs ? " with logs" : ""));
        // The setting is changed before the resize, so the page is looked at when both have taken
        // effect.
        change(appSettingProvider, [&](AppSettingProps& p) { p.openLogs = c.logs; });
        resize(QSize(c.width, 760));
        // Crossing between the wide and the narrow layout can put another page on show, so the
        // test goes back to the tools if they are gone. The view is looked up afterwards, since it
        // may be a new object.
        if (!find<ToolsView>())
            ASSERT_TRUE(goTo(PageLabel::tools));
        auto* tools = find<ToolsView>();
        ASSERT_NE(tools, nullptr);
        EXPECT_EQ(moreRows(tools), c.rows);
    }
}

// Below the more section the settings section is not the first: its header keeps the gap of
// every later section, from the page's first build on, not only after a rebuild.
TEST_F(ToolsViewTest, TheSettingsHeaderBelowTheMoreSectionKeepsTheGapOfALaterSection) {
    // The gap is compared in the wide and in the narrow layout, where the more section holds
    // different rows.
    for (const int width : {1000, 500}) {
        SCOPED_TRACE(width);
        // The window is mounted only when no application is there yet, so the second round resizes
        // the running one instead of starting another.
        if (!application())
            ASSERT_TRUE(mountAt(QSize(width, 760)));
        resize(QSize(width, 760));
        ASSERT_TRUE(goTo(PageLabel::tools));
        auto* tools = find<ToolsView>();
        ASSERT_NE(tools, nullptr);
        // The header of the settings comes second only if a more section stands above it, so that
        // section must have rows.
        ASSERT_FALSE(moreRows(tools).isEmpty());
        QList<ListHeader*> headers;
        for (ListHeader* header : tools->findChildren<ListHeader*>()) {
            if (header->isVisible())
                headers << header;
        }
        // findChildren follows the object tree, not the layout. The headers have different
        // parents, so their positions are mapped into the page before they are compared.
        std::sort(headers.begin(), headers.end(), [tools](ListHeader* a, ListHeader* b) {
            return a->mapTo(tools, QPoint()).y() < b->mapTo(tools, QPoint()).y();
        });
        // With exactly three headers, index 1 is the settings and index 2 the last section. The
        // first header is left out of the comparison because its gap may differ.
        ASSERT_EQ(headers.size(), 3) << "more, settings, other";
        EXPECT_EQ(headers[1]->height(), headers[2]->height());
        EXPECT_EQ(headers[1]->padding().top(), headers[2]->padding().top());
    }
}

TEST_F(ToolsViewTest, DeveloperRowFollowsTheModeAndLanguageRelabels) {
    ASSERT_TRUE(mountAt(QSize(1000, 760)));
    ASSERT_TRUE(goTo(PageLabel::tools));
    EXPECT_EQ(row(QStringLiteral("DeveloperItem")), nullptr);
    // Switched on and off again while the page is open, so the row has to appear and vanish
    // without a reload.
    change(appSettingProvider, [](AppSettingProps& p) { p.developerMode = true; });
    EXPECT_NE(row(QStringLiteral("DeveloperItem")), nullptr);
    change(appSettingProvider, [](AppSettingProps& p) { p.developerMode = false; });
    EXPECT_EQ(row(QStringLiteral("DeveloperItem")), nullptr);

    // An unknown stored tag shows as it is.
    change(appSettingProvider, [](AppSettingProps& p) { p.locale = QStringLiteral("xx"); });
    // Looks the row up on each call, as a change of language may rebuild it. The row must exist,
    // since its pointer is used unchecked.
    auto labelsOf = [&](const QString& name) {
        QStringList texts;
        for (QLabel* label : row(name)->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    EXPECT_TRUE(labelsOf(QStringLiteral("LocaleItem")).contains(QStringLiteral("xx")));

    // Opening the dialog with a tag that matches none of its options and closing it again must not
    // replace the tag by one of them.
    tapRow(QStringLiteral("LocaleItem"));
    tapBarrier();
    EXPECT_EQ(appSetting().locale, QStringLiteral("xx")) << "dismissed";
    tapRow(QStringLiteral("LocaleItem"));
    choose<QString>(2);
    drawFrames(20);
    EXPECT_EQ(appSetting().locale, QStringLiteral("ja"));
    // Built after the change, so it gives the Japanese text. The next check makes sure it differs
    // from the English one; otherwise finding it in the row would prove nothing about the
    // language.
    const QString japanese = AppLocalizations().basicConfig();
    EXPECT_NE(japanese, QStringLiteral("Basic configuration"));
    EXPECT_TRUE(labelsOf(QStringLiteral("ConfigItem")).contains(japanese))
        << labelsOf(QStringLiteral("ConfigItem")).join(", ").toStdString();

    tapRow(QStringLiteral("LocaleItem"));
    // The first option is the default and clears the stored language, instead of storing a tag for
    // it.
    choose<QString>(0);
    drawFrames(20);
    EXPECT_EQ(appSetting().locale, std::nullopt);
}

// Agreeing closes the disclaimer and stores nothing; it cannot be closed by a tap outside; any
// other answer ends the application.
TEST_F(ToolsViewTest, DisclaimerAgreeKeepsEverythingAndExitEndsTheApplication) {
    ASSERT_TRUE(mountAt(QSize(1000, 760)));
    ASSERT_TRUE(goTo(PageLabel::tools));
    // The saved configuration is broken up into its single values, so the later comparison can
    // name each one that changed.
    const Leaves before = leavesOf(savedConfig());
    tapRow(QStringLiteral("DisclaimerItem"));
    ASSERT_NE(dialogRoute(), nullptr);
    EXPECT_TRUE(dialogTexts().contains(AppLocalizations().disclaimer()))
        << dialogTexts().join(", ").toStdString();
    EXPECT_TRUE(dialogTexts().contains(AppLocalizations().disclaimerDesc()))
        << dialogTexts().join(", ").toStdString();
    tapBarrier();
    ASSERT_NE(dialogRoute(), nullptr) << "a tap outside leaves it open";
    press(AppLocalizations().agree());
    EXPECT_EQ(dialogRoute(), nullptr);
    EXPECT_TRUE(changedLeaves(before, leavesOf(savedConfig())).empty());
    // No end code so far means that agreeing did not end the application.
    EXPECT_TRUE(endCodes.isEmpty());
    ASSERT_NE(find<ToolsView>(), nullptr) << "the page stays";

    // The disclaimer is opened a second time, because the exit must be tried last: the application
    // is over after it.
    tapRow(QStringLiteral("DisclaimerItem"));
    press(AppLocalizations().exit());
    EXPECT_TRUE(settle([&] { return !endCodes.isEmpty(); }, 10000));
    EXPECT_EQ(endCodes.value(0), 0);
}

using AdvancedConfigViewTest = SettingsDialogs;

TEST_F(AdvancedConfigViewTest, DnsResetKeepsEverythingElse) {
    ASSERT_TRUE(open<AdvancedConfigView>());
    // The override switch lives in a provider of its own. It is turned on here so that the test
    // can show the reset of the DNS section leaves it on.
    change(overrideDnsProvider, [](bool& on) { on = true; });
    // Two DNS values and three neighbours are moved from their defaults: the first must return to
    // them, the others must stay.
    change(patchClashConfigProvider, [](PatchClashConfig& c) {
        c.dns.enable = false;
        c.dns.listen = QStringLiteral("127.0.0.1:53");
        c.mixedPort = 8000;
        c.tun.device = QStringLiteral("utun9");
        c.hosts.insert(QStringLiteral("a.example"), QStringLiteral("10.0.0.1"));
    });
    // Taken after the edits, then only the DNS part is replaced by a default one, so the
    // comparison covers the whole configuration in one step.
    PatchClashConfig expected = patch();
    expected.dns = Dns{};
    tapRow(QStringLiteral("DnsItem"));
    drawFrames(30);
    auto* reset = find<QAbstractButton>(QStringLiteral("dnsReset"));
    ASSERT_NE(reset, nullptr);
    click(reset);
    // The reset asks first; nothing is expected to change before this answer.
    confirm();
    EXPECT_EQ(patch(), expected);
    EXPECT_TRUE(rootContainer().read(overrideDnsProvider));
}

using DeveloperViewTest = SettingsDialogs;

TEST_F(DeveloperViewTest, LogsTestFillsTheListInOrder) {
    ASSERT_TRUE(open<DeveloperView>());
    // The list drops entries beyond its maximum. With room for 1000, entry number i can stand at
    // index i only if nothing was dropped or added in between.
    ASSERT_EQ(rootContainer().read(logsProvider).maxLength(), 1000);
    tapRow(QStringLiteral("logsTest"));
    // Waits a fixed 300 ms, since the condition never holds, and then takes one copy of the list
    // for all the checks.
    settle([] { return false; }, 300);
    const FixedList<Log> logs = rootContainer().read(logsProvider);
    ASSERT_EQ(logs.size(), 1000);
    for (int i = 0; i < 1000; ++i) {
        // The closing bracket matters: "[1]" does not match a payload that begins with "[10]".
        // ASSERT stops at the first wrong entry instead of reporting up to a thousand.
        ASSERT_TRUE(logs[i].payload.startsWith(QStringLiteral("[%1]").arg(i))) << i;
        ASSERT_EQ(logs[i].logLevel, LogLevel::info);
    }
}

TEST_F(DeveloperViewTest, APruneRefusalShowsInADialog) {
    // The file belongs to no stored profile, so pruning finds something to delete.
    writeFile(QStringLiteral("profiles/77.yaml"), "orphan");
    // The core is told to answer deleteFile with an error text, and the same text is looked for in
    // the dialog below.
    coreFiles.setScript({{"methods", {{"deleteFile", {{"data", "permission denied"}}}}}});
    ASSERT_TRUE(open<DeveloperView>());
    tapRow(QStringLiteral("pruneCache"));
    // The dialog appears only after the core has answered, so it is awaited instead of expected
    // right after the tap.
    ASSERT_TRUE(settle([&] { return dialogRoute() != nullptr; }, 5000));
    drawFrames(20);
    const QStringList texts = dialogTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("permission denied")))
        << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("tip"))) << texts.join(", ").toStdString();
}

// Cancelling the question changes nothing; confirming clears the settings, the database and
// the profiles, then ends the application.
TEST_F(DeveloperViewTest, ClearDataAsksFirstThenClearsAndEnds) {
    // A file of known content stands for the profiles, so that its absence at the end is an effect
    // of the clearing.
    writeFile(QStringLiteral("profiles/9.yaml"), "profile");
    ASSERT_TRUE(open<DeveloperView>());
    // The settings and the database must exist beforehand; otherwise finding them gone at the end
    // would show nothing.
    ASSERT_TRUE(storedConfig().is_object());
    ASSERT_TRUE(exists(QStringLiteral("database.sqlite")));
    const Leaves before = leavesOf(savedConfig());

    tapRow(QStringLiteral("clearData"));
    ASSERT_NE(dialogRoute(), nullptr);
    EXPECT_TRUE(dialogTexts().contains(QStringLiteral("Are you sure you want to clear all data?")))
        << dialogTexts().join(", ").toStdString();
    press(AppLocalizations().cancel());
    EXPECT_EQ(dialogRoute(), nullptr);
    // Half a second in which a clearing that started in spite of the answer would show in the
    // checks below.
    settle([] { return false; }, 500);
    EXPECT_TRUE(changedLeaves(before, leavesOf(savedConfig())).empty());
    EXPECT_TRUE(exists(QStringLiteral("database.sqlite")));
    EXPECT_TRUE(exists(QStringLiteral("profiles/9.yaml")));
    EXPECT_TRUE(endCodes.isEmpty());

    tapRow(QStringLiteral("clearData"));
    confirm();
    // The files are checked only after the end code has arrived, so the clearing has to be
    // finished by the time the application ends.
    ASSERT_TRUE(settle([&] { return !endCodes.isEmpty(); }, 10000));
    EXPECT_EQ(endCodes.value(0), 0);
    // The stored configuration was an object before and must now be missing altogether, not merely
    // reset to default values.
    EXPECT_TRUE(storedConfig().is_null()) << storedPreferences().dump();
    EXPECT_FALSE(exists(QStringLiteral("database.sqlite")));
    EXPECT_FALSE(exists(QStringLiteral("profiles/9.yaml")));
}

TEST_F(DeveloperViewTest, MessageTestShowsTheToast) {
    ASSERT_TRUE(open<DeveloperView>());
    tapRow(QStringLiteral("messageTest"));
    // Checked straight after the tap with no wait, so the message has to be shown as part of
    // handling it.
    EXPECT_TRUE(toasts.contains(QStringLiteral("This is a message.")));
}

}  // namespace
}  // namespace ostrune::test
