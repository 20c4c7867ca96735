// The profiles pages on the running application: sync-all, export, the order sheet, adding from
// a URL or a file, the edit page's save and leave paths, and the preview.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QScrollBar>
#include <QVBoxLayout>

#include "actions/profiles_action.h"
#include "l10n/app_localizations.h"
#include "models/rule.h"
#include "profiles_fixture.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "theme/app_theme.h"
#include "theme/tooltip_text.h"
#include "views/editor/editor_page.h"
#include "views/profiles/add_profile_view.h"
#include "views/profiles/edit_profile_view.h"
#include "views/profiles/preview_profile_view.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/profiles_view.h"
#include "views/profiles/reorderable_profiles_sheet.h"
#include "widgets/card/subscription_info_view.h"
#include "widgets/common/common_floating_action_button.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_switch.h"
#include "yaml_reader.h"

namespace ostrune::test {
namespace {

// Drives the profiles pages inside a started application and checks what follows outside them:
// stored profiles, requests at a local server, files, dialogs and toasts. A test usually stores
// its profiles, opens the page with page(), then calls a view method or clicks, and lets settle or
// drawFrames pass time before it reads the result. Tasks returned by the view are held while their
// dialog is open and run to their end after the answer. EditProfileViewTest builds on this with
// steps to open, save and await the edit page. The plain TEST cases call static functions and need
// no application.
class ProfilesViewTest : public ProfilesFixture {
public:
    // The base is set up before start(). A fatal failure here makes GoogleTest skip the test body,
    // so the tests can count on a started application.
    void SetUp() override {
        ProfilesFixture::SetUp();
        ASSERT_TRUE(start());
    }
    // Navigates only if no profiles view is found, so later calls reuse the one already there. The
    // result is null when navigation fails, which is why callers assert it before use.
    ProfilesView* page() {
        if (!find<ProfilesView>() && !goTo(PageLabel::profiles))
            return nullptr;
        return find<ProfilesView>();
    }
    // Asks the provider under the profile's own key instead of the card, so it also works while
    // the edit page is in front or the card is not built.
    bool updating(const Profile& p) {
        return rootContainer().read(isUpdatingProvider(ProfileExtension::updatingKey(p)));
    }
    // Writes the flag that updating() reads. A test can make a profile busy this way without
    // keeping a download open on the server.
    void setUpdating(const Profile& p, bool on) {
        rootContainer()
            .read(isUpdatingProvider(ProfileExtension::updatingKey(p)).notifier())
            ->set(on);
    }
    // Requests the server saw to a path.
    int requestsTo(const QByteArray& path) {
        int n = 0;
        // The comparison covers the whole target: a recorded "/s?token=1" does not count for "/s".
        // Each match adds 1 because the bool is promoted to int.
        for (const SeenRequest& r : server.requests())
            n += r.target == path;
        return n;
    }
};

// ---- sync-all ----

TEST_F(ProfilesViewTest, SyncAllListsEveryFailureInOneDialogAndSkipsBusyProfiles) {
    // Every request is answered with a 500, so each profile that is really synced ends as a
    // failure and should turn up in the dialog. The busy profile and the one without a URL must
    // leave no request behind.
    server.setHandler([](const SeenRequest&) { return CannedReply{500, {}, "down"}; });
    const Profile first = storeProfile(QStringLiteral("first"), server.url("/one"));
    const Profile second = storeProfile(QStringLiteral("second"), server.url("/two"));
    const Profile busy = storeProfile(QStringLiteral("busy"), server.url("/busy"));
    storeProfile(QStringLiteral("file"));
    ProfilesView* view = page();
    ASSERT_TRUE(view);
    // The flag is set after the page is open and before syncAll() runs, since the sync has to find
    // the profile busy when it picks what to update.
    setUpdating(busy, true);

    auto run = view->syncAll();
    // A second press while it runs starts nothing.
    auto again = view->syncAll();
    // One dialog is expected for both failures, so its text names "first" and "second" together.
    // The busy profile was skipped and did not fail, and must not be named.
    ASSERT_TRUE(settle([&] { return dialogRoute() != nullptr; }));
    EXPECT_EQ(requestsTo("/one"), 1);
    EXPECT_EQ(requestsTo("/two"), 1);
    EXPECT_EQ(requestsTo("/busy"), 0);
    const QString shown = dialogTexts().join('\n');
    EXPECT_TRUE(shown.contains(QStringLiteral("first")));
    EXPECT_TRUE(shown.contains(QStringLiteral("second")));
    EXPECT_FALSE(shown.contains(QStringLiteral("busy")));
    // The syncing state has to be over while the dialog still waits for its answer: an unread
    // failure list does not count as a running sync.
    EXPECT_FALSE(view->isSyncing());
    answer(Answer::confirm);
    runTask(std::move(run));
    runTask(std::move(again));
    // Counted after both tasks have ended: one request to /one and one to /two. A third would mean
    // that the second press, the busy profile or the file profile had reached the server.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(ProfilesViewTest, SyncAllOfFileProfilesShowsNothing) {
    storeProfile(QStringLiteral("a"));
    storeProfile(QStringLiteral("b"));
    ProfilesView* view = page();
    ASSERT_TRUE(view);
    auto run = view->syncAll();
    // The absence of a dialog cannot be waited for, so a fixed number of frames gives a wrong one
    // the time to appear before the checks.
    drawFrames(20);
    runTask(std::move(run));
    EXPECT_EQ(dialogRoute(), nullptr);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ProfilesViewTest, ABusyCardDisablesItsSync) {
    const Profile p = storeProfile(QStringLiteral("s"), server.url("/s"));
    ProfilesView* view = page();
    ASSERT_TRUE(view);
    // Reads the menu anew on each call, so it sees the state after the flag changed. A missing
    // entry is reported as a failure of its own; a bare false would let the last check pass for a
    // menu with no Sync entry at all.
    const auto syncEntry = [&] {
        for (const PopupMenuItemData& item : view->itemOf(p.id)->menuItems()) {
            if (item.label == AppLocalizations().sync())
                return item.isEnabled();
        }
        ADD_FAILURE() << "no Sync entry";
        return false;
    };
    // The entry must be enabled first, or the later false would not show that the updating flag is
    // what disables it.
    EXPECT_TRUE(syncEntry());
    setUpdating(p, true);
    drawFrames(5);
    EXPECT_TRUE(view->itemOf(p.id)->isUpdating());
    EXPECT_FALSE(syncEntry());
}

TEST_F(ProfilesViewTest, ACardShowsItsTextsInTheFrameThatShowsIt) {
    const Profile p = storeProfile(QStringLiteral("s"), server.url("/s"));
    // Built apart, as the page table builds it, then shown: no turn of the event loop between.
    QWidget host;
    // The host is a window of its own and does not sit below the application's window, so it is
    // given that window's theme before the view is created.
    AppTheme::provideScope(&host, AppTheme::of(window));
    auto* column = new QVBoxLayout(&host);
    auto* view = new ProfilesView;
    // The layout makes the host the parent of the view, so the view is destroyed with the host at
    // the end of the test and needs no delete.
    column->addWidget(view);
    host.resize(800, 600);
    // Nothing is awaited between show() and the checks. A settle or drawFrames here would hide a
    // card that fills in its texts only on a later turn of the event loop.
    host.show();
    ProfileItem* card = view->itemOf(p.id);
    ASSERT_TRUE(card);
    QStringList shown;
    for (auto* text : card->findChildren<TooltipText*>()) {
        // Only visible texts count: a label that exists but is still hidden would not be seen in
        // this frame.
        if (text->isVisible())
            shown << text->element().data;
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("s"))) << shown.join(',').toStdString();
    EXPECT_TRUE(card->findChild<SubscriptionInfoView*>()->isVisible());
}

TEST_F(ProfilesViewTest, CopyLinkPutsTheSubscriptionsUrlOnTheClipboard) {
    const Profile sub = storeProfile(QStringLiteral("s"), server.url("/s?token=1"));
    const Profile file = storeProfile(QStringLiteral("f"));
    ProfilesView* view = page();
    ASSERT_TRUE(view);
    // A known text goes on the clipboard first, so a match with the profile's URL can only come
    // from the menu press.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const AppLocalizations texts;
    // A fatal assertion inside a helper leaves only that helper. The macro ends this test as well,
    // so the waits below do not run after a press that failed.
    ASSERT_NO_FATAL_FAILURE(pressCardMenu(sub.id, texts.copyLink(), texts.more()));
    ASSERT_TRUE(settle([&] { return QGuiApplication::clipboard()->text() == sub.url; }))
        << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(settle([&] { return toasts.contains(texts.copySuccess()); }));
    // A file has no link to copy.
    for (const PopupMenuItemData& item : view->itemOf(file.id)->menuItems()) {
        // The link entry is looked for one level down, in the sub-items, which is where the press
        // above reaches it through the "more" entry.
        for (const PopupMenuItemData& under : item.subItems)
            EXPECT_NE(under.label, texts.copyLink());
    }
}

TEST_F(ProfilesViewTest, TheLastUpdateTextIsReadAgainEveryMinute) {
    using namespace std::chrono_literals;
    Profile p = Profile::normal(QStringLiteral("f"));
    // The date comes from the test's clock, so the profile's age starts at zero and the first text
    // is "just now" whatever the real time is.
    p.lastUpdateDate = clock.now();
    profilesNotifier()->put(p);
    drain();
    ProfilesView* view = page();
    ASSERT_TRUE(view);
    ASSERT_TRUE(settle([&] { return view->itemOf(p.id) != nullptr; }));
    const auto shown = [&]() -> QString {
        for (auto* line :
             view->itemOf(p.id)->findChildren<TooltipText*>(QStringLiteral("lastUpdateTime"))) {
            if (line->isVisible())
                return line->element().data;
        }
        return QStringLiteral("<none>");
    };
    const AppLocalizations texts;
    EXPECT_EQ(shown(), texts.justNow());
    // Nothing else changes: only the minute's tick reads the time again.
    for (const int minutes : {1, 2}) {
        // Two rounds show that the tick repeats: 60 s after the stored date the text must say 1
        // minute, and after 120 s it must say 2. A timer that fired just once would fail the
        // second round.
        clock.advance(60s);
        drawFrames(2);
        EXPECT_EQ(shown(), texts.minutesAgo(minutes));
    }
}

TEST_F(ProfilesViewTest, TheAddButtonFoldsWhileScrollingDownAndUnfoldsScrollingUp) {
    // Thirty profiles make the list taller than its viewport. Without a scroll range the wheel
    // could not move the bar and the button would have no reason to fold.
    for (int i = 0; i < 30; ++i)
        profilesNotifier()->put(Profile::normal(QStringLiteral("p%1").arg(i)));
    drain();
    ASSERT_TRUE(settle([&] { return profiles().size() == 30; }));
    ProfilesView* view = page();
    ASSERT_TRUE(view);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(settle([&] { return bar->maximum() > 0; }));
    auto* fab = find<CommonFloatingActionButton>(QStringLiteral("addProfile"));
    ASSERT_TRUE(fab);
    EXPECT_TRUE(fab->isExtended());
    QWidget* port = view->scrollArea()->viewport();
    // A wheel delta of 120 is one notch in Qt, and the negative sign scrolls down. The bar's value
    // is asserted next, so a button that stays unfolded cannot be blamed on a wheel event that
    // scrolled nothing.
    wheel(port, port->rect().center(), -120);
    ASSERT_GT(bar->value(), 0);
    EXPECT_TRUE(settle([&] { return !fab->isExtended(); }));
    wheel(port, port->rect().center(), 120);
    EXPECT_TRUE(settle([&] { return fab->isExtended(); }));
    EXPECT_TRUE(fab->isVisible());
}

TEST_F(ProfilesViewTest, DeleteAsksFirstAndASingleSyncShowsItsFailure) {
    server.setHandler([](const SeenRequest&) { return CannedReply{500, {}, "down"}; });
    const Profile p = storeProfile(QStringLiteral("s"), server.url("/s"));
    ProfilesView* view = page();
    ASSERT_TRUE(view);

    auto syncing = view->sync(p);
    ASSERT_TRUE(settle([&] { return dialogRoute() != nullptr; }));
    // The updating flag is already cleared while the failure dialog is open, so the card is not
    // held busy by an unanswered dialog.
    EXPECT_FALSE(updating(p));
    // Titled "tip", with the failure's own text.
    EXPECT_EQ(dialogTexts().value(0), AppLocalizations().tip());
    EXPECT_GE(dialogTexts().size(), 2);
    answer(Answer::confirm);
    runTask(std::move(syncing));
    EXPECT_EQ(server.requests().size(), 1);

    // The order matters: dismiss and cancel must leave the profile in place for the next round,
    // and confirm comes last because it removes it. Dismissing counts as a no, just like
    // cancelling.
    for (const Answer a : {Answer::dismiss, Answer::cancel, Answer::confirm}) {
        auto deleting = view->deleteProfile(p);
        ASSERT_TRUE(settle([&] { return dialogRoute() != nullptr; }));
        EXPECT_TRUE(dialogSays(AppLocalizations().deleteTip(AppLocalizations().profile())));
        answer(a);
        runTask(std::move(deleting));
        drain();
        EXPECT_EQ(stored(p.id).has_value(), a != Answer::confirm);
    }
    // The card goes some time after the profile does, hence the wait. With the last profile gone
    // the page shows its empty state.
    ASSERT_TRUE(settle([&] { return view->itemOf(p.id) == nullptr; }));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("profilesEmpty")));
}

// ---- export ----

TEST_F(ProfilesViewTest, ExportWritesTheStoredBytesAndNeverCreatesAMissingFile) {
    const Profile p = storeProfile(QStringLiteral("../x"));
    ProfilesView* view = page();
    ASSERT_TRUE(view);
    const QString target = home.file(QStringLiteral("downloads/out.yaml"));
    fileDialogs->answers << target;
    runTask(view->exportProfile(p));
    EXPECT_EQ(bytesOf(target), bytesOf(profilePath(p.id)));
    ASSERT_FALSE(fileDialogs->calls.isEmpty());
    // The profile is labelled "../x", yet the name offered to the dialog is "x": a label must not
    // steer the export into another folder.
    EXPECT_EQ(fileDialogs->calls.last().nameOrFilter, QStringLiteral("x"));
    EXPECT_TRUE(settle([&] { return toasts.contains(AppLocalizations().exportSuccess()); }));

    // Only the file is removed; the profile itself is still stored. The export must then fail
    // without writing an empty file at the source or at the target.
    QFile::remove(profilePath(p.id));
    const qsizetype dialogsBefore = fileDialogs->calls.size();
    toasts.clear();
    // This answer should stay unused. It is queued so that a dialog opened by mistake would return
    // a usable path, and the mistake would show in the call count and perhaps in a written file.
    fileDialogs->answers << home.file(QStringLiteral("downloads/missing.yaml"));
    runTask(view->exportProfile(p));
    EXPECT_FALSE(QFile::exists(profilePath(p.id)));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("downloads/missing.yaml"))));
    EXPECT_EQ(fileDialogs->calls.size(), dialogsBefore);
    // A message is required here, but not the success one. The toasts were cleared before this
    // export, so none from the first part can satisfy the wait.
    EXPECT_TRUE(settle([&] { return !toasts.isEmpty(); }));
    EXPECT_FALSE(toasts.contains(AppLocalizations().exportSuccess()));
}

TEST(ProfileExportNameTest, ANameFromOutsideBecomesOnePlainFileName) {
    struct Case {
        QString label;
        QString expected;
    };
    // The results hold no slash, backslash, control character or leading dot, while the space
    // within "Home Net" stays. "a/b\\c" becomes "abc": the separators vanish and the parts are
    // joined rather than cut to the last one.
    const Case cases[] = {
        {QStringLiteral("../x"), QStringLiteral("x")},
        {QStringLiteral("a/b\\c"), QStringLiteral("abc")},
        {QStringLiteral("line\nbreak\t"), QStringLiteral("linebreak")},
        {QStringLiteral(".hidden"), QStringLiteral("hidden")},
        {QStringLiteral("Home Net"), QStringLiteral("Home Net")},
    };
    for (const Case& c : cases) {
        Profile p = Profile::normal(c.label);
        EXPECT_EQ(ProfilesView::exportFileName(p), c.expected) << c.label.toStdString();
    }
    // Nothing usable is left of "/", so the profile's id serves as the file name. The export never
    // offers an empty name.
    Profile unnamed = Profile::normal(QStringLiteral("/"));
    EXPECT_EQ(ProfilesView::exportFileName(unnamed), QString::number(unnamed.id));
}

// ---- the order sheet ----

TEST(ProfilesOrderTest, TheSheetsOrderAppliesToTheListAsStoredNow) {
    const auto make = [](qint64 id, const char* label) {
        Profile p;
        p.id = id;
        p.label = QString::fromLatin1(label);
        return p;
    };
    const Profile a = make(1, "a"), b = make(2, "b"), c = make(3, "c"), d = make(4, "d");
    // The same id as b with one other field changed. Because the expected list holds bNow, the
    // case proves that the sheet gives only the order and that the profiles themselves are taken
    // from the current list.
    Profile bNow = b;
    bNow.currentGroupName = QStringLiteral("chosen meanwhile");
    struct Case {
        const char* what;
        QList<Profile> sorted;
        QList<Profile> current;
        QList<Profile> expected;
    };
    // For "deleted meanwhile" the sheet has b, c, a and the store a, c: b is dropped and c, a
    // remains. For "added meanwhile" the sheet has b, a and the store a, b, d: d is unknown to the
    // sheet and goes to the end, giving b, a, d.
    const Case cases[] = {
        {"moved", {b, c, a}, {a, b, c}, {b, c, a}},
        {"deleted meanwhile", {b, c, a}, {a, c}, {c, a}},
        {"added meanwhile", {b, a}, {a, b, d}, {b, a, d}},
        {"changed meanwhile", {b, a}, {a, bNow}, {bNow, a}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReorderableProfilesSheet::applyOrder(c.sorted, c.current), c.expected) << c.what;
}

TEST_F(ProfilesViewTest, TheOrderSheetStoresOnlyThroughItsCheckAndDragsOnlyFromTheHandle) {
    const Profile a = storeProfile(QStringLiteral("a"));
    const Profile b = storeProfile(QStringLiteral("b"));
    const Profile c = storeProfile(QStringLiteral("c"));
    ProfilesView* view = page();
    ASSERT_TRUE(view);
    view->showReorderSheet();
    drawFrames(40);
    auto* sheet = find<ReorderableProfilesSheet>();
    ASSERT_TRUE(sheet);
    ReorderableList* list = sheet->list();
    // A long press on the name does not lift the row.
    const QPoint body = list->rowRect(0).topLeft() + QPoint(30, list->rowHeight() / 2);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, body);
    drawFrames(40);
    EXPECT_EQ(list->dragRow(), -1);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, body);
    // On the handle it does.
    const QPoint handle = list->rowRect(0).topRight() + QPoint(-28, list->rowHeight() / 2);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, handle);
    drawFrames(40);
    EXPECT_EQ(list->dragRow(), 0);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, handle);
    drawFrames(20);

    // Moves row 0 past the last of three rows: a, b, c becomes b, c, a. With b deleted before
    // saving, c, a must be stored.
    sheet->_handleReorder(0, 3);
    // A profile deleted while the sheet is open is not stored again.
    profilesNotifier()->del(b.id);
    drain();
    sheet->_handleSave();
    drawFrames(40);
    drain();
    ASSERT_TRUE(settle([&] { return storedIds() == (QList<qint64>{c.id, a.id}); }));
    EXPECT_FALSE(stored(b.id));
}

// ---- adding ----

TEST(AddProfileUrlTest, TheUrlDialogAcceptsOnlyUrlsWithAHost) {
    const AppLocalizations texts;
    struct Case {
        QString text;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {QString(), texts.emptyTip(QString()).trimmed()},
        {QStringLiteral("example.com/sub"), texts.urlTip(QString()).trimmed()},
        {QStringLiteral("file:///etc/passwd"), texts.urlTip(QString()).trimmed()},
        {QStringLiteral("ftp://files.example.com/sub"), std::nullopt},
        {QStringLiteral("https://example.com/sub?token=1"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddProfileView::validateUrl(c.text), c.message) << c.text.toStdString();
}

TEST_F(ProfilesViewTest, AUrlBecomesACardNamedFromTheServerAndOnlyTheFirstIsCurrent) {
    // The reply depends on the requested path, which lets the test tell from a card's label which
    // URL it was downloaded from.
    server.setHandler([](const SeenRequest& r) {
        return subscriptionReply(r.target == "/second" ? "Office" : "Home");
    });
    ProfilesView* view = page();
    ASSERT_TRUE(view);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("profilesEmpty")));
    for (const char* path : {"/first", "/second"}) {
        view->showAddSheet();
        drawFrames(40);
        ASSERT_TRUE(find<AddProfileView>());
        click(find<ListItem>(QStringLiteral("addFromUrl"))->tile());
        auto* input = dialog<InputDialog>();
        ASSERT_NE(input, nullptr);
        // A schemeless text stays in the dialog with its message.
        submitInput(QStringLiteral("127.0.0.1/first"));
        ASSERT_NE(dialog<InputDialog>(), nullptr);
        EXPECT_FALSE(input->field()->errorText().isEmpty());
        submitInput(server.url(QString::fromLatin1(path)));
        // The expected count follows from the second character of the path: 'f' of "/first" means
        // one profile, anything else means two. Waiting for it keeps the second round from
        // starting before the first download is stored.
        ASSERT_TRUE(settle([&] { return profiles().size() == (path[1] == 'f' ? 1 : 2); }));
    }
    // In the table's order once it has placed the second one.
    ASSERT_TRUE(settle([&] { return profiles().value(1).label == QStringLiteral("Office"); }));
    const QList<Profile> added = profiles();
    EXPECT_EQ(added.at(0).label, QStringLiteral("Home"));
    // The second profile was added later, yet the first one stays current: adding selects a
    // profile only while none is selected.
    EXPECT_EQ(rootContainer().read(currentProfileIdProvider), added.at(0).id);
    ASSERT_TRUE(settle([&] { return view->itemOf(added.at(1).id) != nullptr; }));
    drawFrames(20);
    auto* usage = view->itemOf(added.at(1).id)->findChild<SubscriptionInfoView*>();
    ASSERT_TRUE(usage);
    EXPECT_FALSE(usage->isEmpty());
    // The server's reply carries usage data that fills about three tenths of the bar. The fallback
    // of -1 makes a missing value fail the comparison, and the tolerance allows for floating-point
    // division.
    EXPECT_NEAR(usage->progress().value_or(-1), 0.3, 1e-6);
    EXPECT_TRUE(view->itemOf(added.at(0).id)->isSelected());
}

// A PNG holding one QR code of text, made here with the library's writer.
QString codeImage(const QString& path, const std::string& text) {
    // The margin is the white border, in modules, that a QR reader needs to find the code. The
    // matrix is scaled to 240 by 240, so every module covers several pixels.
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setEncoding(ZXing::CharacterSet::UTF8)
                                        .setMargin(4)
                                        .encode(text, 240, 240);
    QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    // The matrix is true where the code is dark, so those pixels become black and the rest white.
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x)
            image.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

TEST_F(ProfilesViewTest, AQrCodeAddsItsUrlAndPlainWordsGetTheToast) {
    server.answer(subscriptionReply("Scanned"));
    ProfilesView* view = page();
    ASSERT_TRUE(view);
    // Saving an image does not create missing folders, so the downloads folder has to exist before
    // codeImage writes to it.
    QDir().mkpath(home.file(QStringLiteral("downloads")));
    view->showAddSheet();
    drawFrames(40);
    fileDialogs->answers << codeImage(home.file(QStringLiteral("downloads/words.png")),
                                      "just some words");
    click(find<ListItem>(QStringLiteral("addFromQrCode"))->tile());
    ASSERT_TRUE(
        settle([&] { return toasts.contains(AppLocalizations().pleaseUploadValidQrcode()); }));
    EXPECT_TRUE(find<AddProfileView>()) << "the sheet stays";
    EXPECT_TRUE(profiles().isEmpty());

    // The sheet is still open after the refused code, so the second picture is chosen from the
    // same sheet without opening it again.
    fileDialogs->answers << codeImage(home.file(QStringLiteral("downloads/url.png")),
                                      server.url("/scanned").toStdString());
    click(find<ListItem>(QStringLiteral("addFromQrCode"))->tile());
    ASSERT_TRUE(settle([&] { return profiles().size() == 1; }));
    EXPECT_EQ(profiles().first().label, QStringLiteral("Scanned"));
    EXPECT_EQ(profiles().first().url, server.url("/scanned"));
}

TEST_F(ProfilesViewTest, ACancelledPickerAddsNothing) {
    ProfilesView* view = page();
    ASSERT_TRUE(view);
    view->showAddSheet();
    drawFrames(40);
    // An answer without a value stands for a picker closed with no choice. Nothing observable
    // follows from it, so fixed frames are drawn before checking that the sheet and the empty list
    // are unchanged.
    fileDialogs->answers << std::nullopt;
    click(find<ListItem>(QStringLiteral("addFromFile"))->tile());
    drawFrames(40);
    EXPECT_TRUE(find<AddProfileView>()) << "the sheet stays";
    EXPECT_TRUE(profiles().isEmpty());
}

// ---- the edit page ----

class EditProfileViewTest : public ProfilesViewTest {
public:
    // Turns null by itself when the page is destroyed. closed() relies on this, so it waits for
    // the page's end and not merely for it to be hidden.
    QPointer<EditProfileView> edit;
    // A page still present from an earlier call would satisfy the wait at once, so a test that
    // opens the page again first waits for closed(). The pointer is taken after 40 frames, when
    // the page has had time to open.
    void open(const Profile& p) {
        ProfilesView* view = page();
        ASSERT_TRUE(view);
        view->showEditSheet(p);
        ASSERT_TRUE(settle([&] { return find<EditProfileView>() != nullptr; }));
        drawFrames(40);
        edit = find<EditProfileView>();
    }
    void save() {
        click(edit->saveButton());
        drawFrames(10);
    }
    // Uses a longer limit than the other waits, since saving and the closing of the page have to
    // finish before the pointer clears.
    bool closed() {
        return settle([&] { return !edit; }, 5000);
    }
};

TEST_F(EditProfileViewTest, ANameAloneIsStoredAtOnceWithoutARequest) {
    server.answer(subscriptionReply());
    const Profile p = storeProfile(QStringLiteral("old"), server.url("/sub"));
    open(p);
    retype(edit->nameField(), QStringLiteral("new"));
    save();
    EXPECT_TRUE(closed());
    EXPECT_EQ(stored(p.id)->label, QStringLiteral("new"));
    // A delayed download would come after the page has closed, so more frames are drawn before the
    // server's list is expected to be empty.
    drawFrames(60);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(EditProfileViewTest, ANewUrlIsStoredAtOnceAndDownloaded300msLater) {
    server.setHandler([](const SeenRequest&) {
        CannedReply reply = subscriptionReply();
        // The delayed reply keeps the download running long enough to see the profile marked as
        // updating after the page has closed.
        reply.delayMs = 300;
        return reply;
    });
    const Profile p = storeProfile(QStringLiteral("sub"), server.url("/old"));
    open(p);
    retype(edit->urlField(), server.url("/new"));
    const qint64 pressedAt = clock.monotonicMs();
    // The click is sent directly because save() draws frames afterwards. Those would let time
    // pass, and the next check could not tell an immediate store from a delayed one.
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    // Stored before any time passes; downloaded no sooner than 300 ms later.
    EXPECT_EQ(stored(p.id)->url, server.url("/new"));
    ASSERT_TRUE(settle([&] { return !server.requests().isEmpty(); }));
    EXPECT_GE(clock.monotonicMs() - pressedAt, 300);
    EXPECT_TRUE(closed());
    EXPECT_EQ(server.requests().first().target, QByteArray("/new"));
    EXPECT_TRUE(updating(p));
    ASSERT_TRUE(settle([&] { return !updating(p); }));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(EditProfileViewTest, SaveKeepsWhatChangedMeanwhileAndStoresNoDeletedProfile) {
    const Profile p = storeProfile(QStringLiteral("mine"));
    open(p);
    // Changes the stored profile behind the open page, which still holds the copy it was opened
    // with. Saving must write the page's own fields onto the current profile: the new name and
    // this selection both have to survive.
    profilesNotifier()->updateProfile(p.id, [](Profile q) {
        q.selectedMap.insert(QStringLiteral("Proxy"), QStringLiteral("Osaka 02"));
        return q;
    });
    retype(edit->nameField(), QStringLiteral("renamed"));
    save();
    EXPECT_TRUE(closed());
    drain();
    EXPECT_EQ(stored(p.id)->label, QStringLiteral("renamed"));
    EXPECT_EQ(stored(p.id)->selectedMap.value(QStringLiteral("Proxy")), QStringLiteral("Osaka 02"));

    const Profile gone = storeProfile(QStringLiteral("gone"));
    open(gone);
    // The profile disappears while its page is open. Saving still closes the page, but it reports
    // the missing profile and does not bring it back under the new name.
    profilesNotifier()->del(gone.id);
    drain();
    retype(edit->nameField(), QStringLiteral("back again"));
    save();
    EXPECT_TRUE(closed());
    drain();
    drawFrames(20);
    EXPECT_FALSE(stored(gone.id));
    EXPECT_FALSE(storedIds().contains(gone.id));
    EXPECT_TRUE(toasts.contains(AppLocalizations().profileMissing()));
}

TEST_F(EditProfileViewTest, TheIntervalTakesWholeMinutesUpToAYear) {
    const AppLocalizations texts;
    struct Case {
        const char* text;
        bool autoUpdate;
        std::optional<qint64> storedSeconds;
    };
    // Ninety minutes times 60 give 5400 s. A year has 365 × 24 × 60 = 525600 minutes, so 525601 is
    // one too many, and 0 is still accepted. No stored value in a case means that the text is
    // refused. An untouched field must not be converted back, or its "1" would turn 90 s into 60
    // s.
    const Case cases[] = {
        {"90", true, 5400},
        {"1.5", true, std::nullopt},
        {"-1", true, std::nullopt},
        {"525601", true, std::nullopt},
        {"0", true, 0},
        // Hidden: the stored duration stays, whatever the text.
        {"abc", false, 90},
        // Untouched: "1" of a stored 90 s keeps the 90 s.
        {nullptr, true, 90},
    };
    for (const Case& c : cases) {
        Profile p = Profile::normal(QStringLiteral("p"), server.url("/p"));
        p.autoUpdateDuration = Microseconds(std::chrono::seconds(90));
        p.autoUpdate = true;
        profilesNotifier()->put(p);
        drain();
        // Opens the stored profile and not the local copy, so the page starts from what the
        // application really holds. Each round makes a new profile, so no round inherits a value.
        open(*stored(p.id));
        if (c.text)
            retype(edit->intervalField(), QString::fromLatin1(c.text));
        if (!c.autoUpdate)
            click(edit->autoUpdateSwitch());
        save();
        // A refused text keeps the page open with its error and the old duration in the store. The
        // page is then removed through its route, because the next round needs it gone.
        if (!c.storedSeconds) {
            EXPECT_TRUE(edit) << c.text;
            EXPECT_EQ(edit->intervalField()->errorText(),
                      texts.profileAutoUpdateIntervalInvalidValidationDesc())
                << c.text;
            EXPECT_EQ(stored(p.id)->autoUpdateDuration, std::chrono::seconds(90)) << c.text;
            Navigator::popRouteOf(edit);
            ASSERT_TRUE(closed());
            continue;
        }
        EXPECT_TRUE(closed()) << (c.text ? c.text : "untouched");
        drain();
        EXPECT_EQ(stored(p.id)->autoUpdateDuration, std::chrono::seconds(*c.storedSeconds))
            << (c.text ? c.text : "untouched");
        EXPECT_EQ(stored(p.id)->autoUpdate, c.autoUpdate);
    }
}

TEST_F(EditProfileViewTest, PendingBytesTheCoreRejectsShowItsTextAndLeaveTheFile) {
    const Profile p = storeProfile(QStringLiteral("file"));
    const QByteArray before = bytesOf(profilePath(p.id));
    open(p);
    ASSERT_TRUE(settle([&] { return edit->fileRow()->isVisible(); }));
    // The braces of the proxy entry are never closed, so this is not valid YAML.
    writeFile(QStringLiteral("downloads/broken.yaml"), "proxies:\n  - {name: a, type: ss\n");
    fileDialogs->answers << home.file(QStringLiteral("downloads/broken.yaml"));
    runTask(edit->_uploadProfileFile());
    // The broken text is taken as pending all the same. It is checked when the page is saved,
    // which is why the dialog comes only after save().
    ASSERT_TRUE(edit->pendingBytes());
    save();
    ASSERT_TRUE(settle([&] { return dialogRoute() != nullptr; }));
    EXPECT_TRUE(edit) << "the page stays";
    answer(Answer::confirm);
    EXPECT_EQ(bytesOf(profilePath(p.id)), before);
    // The button works again after the refusal, so another file can be chosen and saved without
    // leaving the page.
    EXPECT_TRUE(edit->saveButton()->isEnabled());
}

TEST_F(EditProfileViewTest, LeavingWithPendingBytesAsksAndADismissalStays) {
    struct Case {
        const char* what;
        Answer answer;
        bool closes;
        bool stored;
    };
    // Cancelling leaves and drops the pending bytes, confirming leaves and stores them. A
    // dismissal is neither: the page stays and the file is untouched.
    const Case cases[] = {
        {"dismissed", Answer::dismiss, false, false},
        {"cancelled", Answer::cancel, true, false},
        {"confirmed", Answer::confirm, true, true},
    };
    // The replacement differs from the stored profile in one name and stays valid, so confirming
    // can store it and the byte comparison can tell the two apart.
    const QByteArray replacement = QByteArray(kProfileYaml).replace("Osaka 02", "Kobe 03");
    writeFile(QStringLiteral("downloads/new.yaml"), replacement);
    for (const Case& c : cases) {
        const Profile p = storeProfile(QStringLiteral("file"));
        const QByteArray before = bytesOf(profilePath(p.id));
        open(p);
        // Unchanged: back closes at once.
        Navigator::back(window);
        ASSERT_TRUE(closed()) << c.what;
        open(p);
        fileDialogs->answers << home.file(QStringLiteral("downloads/new.yaml"));
        runTask(edit->_uploadProfileFile());
        Navigator::back(window);
        drawFrames(20);
        ASSERT_TRUE(dialogSays(AppLocalizations().fileIsUpdate())) << c.what;
        answer(c.answer);
        if (c.closes) {
            EXPECT_TRUE(closed()) << c.what;
        } else {
            drawFrames(20);
            EXPECT_TRUE(edit && edit->isVisible()) << c.what;
            // After a dismissal the page is still there with its pending bytes. Popping its route
            // directly clears it away before the next round opens another.
            Navigator::popRouteOf(edit);
            ASSERT_TRUE(closed());
        }
        drain();
        EXPECT_EQ(bytesOf(profilePath(p.id)), c.stored ? replacement : before) << c.what;
    }
}

TEST_F(EditProfileViewTest, TheEditorsLeaveQuestionKeepsItOpenWhenDismissed) {
    const Profile p = storeProfile(QStringLiteral("file"));
    open(p);
    ASSERT_TRUE(settle([&] { return edit->fileRow()->isVisible(); }));
    click(find<QWidget>(QStringLiteral("profileFileEdit")));
    ASSERT_TRUE(settle([&] { return find<EditorPage>(QStringLiteral("ProfileFileEditor")); }));
    drawFrames(30);
    auto* editor = find<EditorPage>(QStringLiteral("ProfileFileEditor"));
    EXPECT_EQ(editor->text().toUtf8(), bytesOf(profilePath(p.id)));
    // The keys go to the editor only once it has the focus. They land at the start of the text and
    // turn its first line into a YAML comment, so the document stays valid and can be accepted on
    // leaving.
    editor->editor()->setFocus();
    QTest::keyClicks(editor->editor(), QStringLiteral("# note "));
    drawFrames(5);
    const auto back = [&] {
        click(find<IconButton>(QStringLiteral("pageBack")));
        drawFrames(10);
    };
    back();
    ASSERT_TRUE(dialogSays(AppLocalizations().hasCacheChange()));
    answer(Answer::dismiss);
    EXPECT_TRUE(find<EditorPage>(QStringLiteral("ProfileFileEditor")));
    // The dismissed question must come again on the next attempt, as the change is still unsaved.
    // This time it is confirmed.
    back();
    answer(Answer::confirm);
    // Valid text: the editor closes and the page holds it as pending bytes.
    ASSERT_TRUE(settle([&] { return !find<EditorPage>(QStringLiteral("ProfileFileEditor")); }));
    ASSERT_TRUE(edit->pendingBytes());
    EXPECT_TRUE(edit->pendingBytes()->startsWith("# note "));
}

// ---- the preview ----

TEST_F(ProfilesViewTest, ThePreviewPutsAddedRulesFirstAndLeavesTheRunningConfiguration) {
    const Profile p = storeProfile(QStringLiteral("preview"));
    // The rule is stored for this one profile before the preview is opened, since the preview is
    // built from what is stored at that moment.
    rootContainer()
        .read(profileAddedRulesProvider(p.id).notifier())
        ->put(Rule::parse(QStringLiteral("DOMAIN,added.example,DIRECT")));
    drawFrames(10);
    const QString running = home.file(QStringLiteral("config.yaml"));
    const QByteArray before = bytesOf(running);
    ProfilesView* view = page();
    ASSERT_TRUE(view);
    view->showPreview(p);
    ASSERT_TRUE(settle([&] {
        // The editor page appears before its content does, so the wait also asks for the loading
        // state to be over and for some text to be there.
        auto* editor = find<EditorPage>(QStringLiteral("PreviewProfileView"));
        return editor && !editor->isLoadingShown() && !editor->text().isEmpty();
    }));
    auto* editor = find<EditorPage>(QStringLiteral("PreviewProfileView"));
    EXPECT_TRUE(editor->readOnly());
    const auto config = readYaml(editor->text());
    ASSERT_TRUE(config.contains("rules"));
    // At least two rules are needed: if the added one stood alone, being first would say nothing
    // about its place before the profile's own rules.
    ASSERT_GE(config["rules"].size(), 2u);
    EXPECT_EQ(config["rules"][0].get<std::string>(), "DOMAIN,added.example,DIRECT");
    EXPECT_EQ(bytesOf(running), before);
}

TEST_F(ProfilesViewTest, APreviewAnsweredAfterItsPageWentIsDropped) {
    const Profile p = storeProfile(QStringLiteral("preview"));
    QPointer<EditorPage> editor = PreviewProfileView(p);
    // Destroys the page while its build may still be running. The QPointer clears at once, so the
    // frames drawn afterwards are the real test: the late result must not touch the deleted page.
    delete editor.data();
    // The build it started ends with nobody to take it.
    drawFrames(60);
    EXPECT_FALSE(editor);
}

}  // namespace
}  // namespace ostrune::test
