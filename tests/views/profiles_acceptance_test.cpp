// The profiles pages as a person uses them: adding a subscription by its URL typed into the
// dialog, editing its name, previewing it, the order sheet and the script library, with
// screenshots at two widths in both themes.
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "profiles_fixture.h"
#include "providers/runtime.h"
#include "theme/app_theme.h"
#include "views/editor/editor_page.h"
#include "views/profiles/add_profile_view.h"
#include "views/profiles/edit_profile_view.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/profiles_view.h"
#include "views/profiles/reorderable_profiles_sheet.h"
#include "views/scripts/scripts_view.h"
#include "widgets/card/common_card.h"
#include "widgets/common/common_floating_action_button.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/material/icon_button.h"
#include "widgets/navigation/common_popup_menu.h"

namespace ostrune::test {
namespace {

// Drives one long scenario on the mounted application: a subscription goes from dialog to loopback
// server to stored profile, then is renamed, previewed and shown beside two more cards. The steps
// build on each other, since the profile added first is the one whose menu is used in every later
// pass. Input goes through the real widgets, while themes, extra profiles and the busy flag are
// set through the root container. After an action the test waits with settle for a state or
// widget, then draws some frames before taking a screenshot.
class ProfilesAcceptanceTest : public ProfilesFixture {
public:
    void setTheme(ThemeMode mode) {
        // The updater gets a copy of the current settings and returns it with one field changed,
        // so the other theme settings survive.
        rootContainer().read(themeSettingProvider.notifier())->update([mode](ThemeProps p) {
            p.themeMode = mode;
            return p;
        });
        drawFrames(60);
    }
    ProfilesView* view() { return find<ProfilesView>(); }
    // The back key: the sheet or page on top goes.
    void closeTop() {
        Navigator::back(window);
        drawFrames(40);
    }
};

TEST_F(ProfilesAcceptanceTest, AddEditPreviewAndTheScreens) {
    // The reply's file name becomes the profile's label, so "/home" gives "Home" and "/office"
    // gives "Office".
    server.setHandler([](const SeenRequest& r) {
        CannedReply reply = subscriptionReply(r.target == "/office" ? "Office" : "Home");
        if (r.target == "/slow")
            reply.hang = true;
        return reply;
    });
    ASSERT_TRUE(start({1000, 760}));
    ASSERT_TRUE(goTo(PageLabel::profiles));
    ASSERT_TRUE(view());
    shot(QStringLiteral("profiles_empty_1000"));

    // The add button, the URL row, the address typed key by key, Submit.
    auto* fab = find<CommonFloatingActionButton>(QStringLiteral("addProfile"));
    ASSERT_TRUE(fab);
    click(fab->button());
    ASSERT_TRUE(settle([&] { return find<AddProfileView>() != nullptr; }));
    drawFrames(40);
    shot(QStringLiteral("profiles_add_sheet_1000"));
    click(find<ListItem>(QStringLiteral("addFromUrl"))->tile());
    auto* input = dialog<InputDialog>();
    ASSERT_TRUE(input);
    // Key events go to this editor directly, and focus comes first so that it takes them as it
    // would from a person.
    input->field()->editor()->setFocus();
    QTest::keyClicks(input->field()->editor(), server.url("/home"));
    click(input->submitButton());
    ASSERT_TRUE(settle([&] { return profiles().size() == 1; }));
    const Profile home = profiles().first();
    // The state can hold the profile before the page has built its card, so this is a second wait.
    ASSERT_TRUE(settle([&] { return view() && view()->itemOf(home.id); }));
    drawFrames(40);
    // Nobody typed this name: it comes from the reply's content-disposition header, as the usage
    // bar below comes from subscription-userinfo.
    EXPECT_EQ(home.label, QStringLiteral("Home"));
    EXPECT_FALSE(view()->itemOf(home.id)->findChild<SubscriptionInfoView*>()->isEmpty());

    // The selected card's outline is the scheme's primary colour.
    ProfileItem* card = view()->itemOf(home.id);
    ASSERT_TRUE(card->isSelected());
    const QImage screen = shot(QStringLiteral("profiles_one_card_1000"));
    const QColor primary = AppTheme::of(card).colorScheme.color(&ColorRoles::primary);
    // The middle of the top edge keeps clear of the corners. The point is in window coordinates
    // and is used as an image pixel, so the two scales must agree.
    const QPoint edge = card->mapTo(window, QPoint(card->width() / 2, 0));
    bool outlined = false;
    // Tries up to three rows downwards and stops at the first match. Each channel may differ by at
    // most 23: a primary red of 100 accepts 77 to 123.
    for (int dy = 0; dy <= 2 && !outlined; ++dy) {
        const QColor pixel = screen.pixelColor(edge.x(), edge.y() + dy);
        outlined = std::abs(pixel.red() - primary.red()) < 24 &&
                   std::abs(pixel.green() - primary.green()) < 24 &&
                   std::abs(pixel.blue() - primary.blue()) < 24;
    }
    EXPECT_TRUE(outlined) << "no primary outline at the card's top edge";

    // Edit through the card's menu: a new name, Save.
    const AppLocalizations texts;
    // A failed ASSERT inside the helper only returns from the helper; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(pressCardMenu(home.id, texts.edit()));
    ASSERT_TRUE(settle([&] { return find<EditProfileView>() != nullptr; }));
    drawFrames(40);
    // The QPointer turns null when the page is destroyed, which is what the wait after Save
    // checks; a raw pointer would dangle.
    QPointer<EditProfileView> edit = find<EditProfileView>();
    shot(QStringLiteral("profiles_edit_1000"));
    retype(edit->nameField(), QStringLiteral("Home renamed"));
    click(edit->saveButton());
    ASSERT_TRUE(settle([&] { return !edit; }));
    // The local home is a copy with the old label, so the new one is read from the state by id.
    ASSERT_TRUE(settle([&] { return stored(home.id)->label == QStringLiteral("Home renamed"); }));

    // Preview, through the card's menu, shows the configuration as YAML.
    ASSERT_NO_FATAL_FAILURE(pressCardMenu(home.id, texts.preview()));
    ASSERT_TRUE(settle([&] {
        // The page may exist before its text is loaded, so both are checked on each try.
        auto* page = find<EditorPage>(QStringLiteral("PreviewProfileView"));
        return page && page->text().contains(QStringLiteral("proxy-groups:"));
    }));
    drawFrames(30);
    shot(QStringLiteral("profiles_preview_1000"));
    closeTop();

    // More cards, one of them busy, at both widths and in both themes.
    storeProfile(QStringLiteral("Local file"));
    const Profile office = storeProfile(QStringLiteral("Office"), server.url("/office"));
    // Sets the busy flag by hand, without a download, so it stays on through all the passes below.
    rootContainer()
        .read(isUpdatingProvider(ProfileExtension::updatingKey(office)).notifier())
        ->set(true);
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        setTheme(mode);
        const QString name = enumName(mode);
        for (const int width : {1000, 500}) {
            resize(QSize(width, 760));
            drawFrames(40);
            ASSERT_TRUE(view());
            shot(QStringLiteral("profiles_cards_%1_%2").arg(width).arg(name));
            auto* sort = find<IconButton>(QStringLiteral("sortProfiles"));
            ASSERT_TRUE(sort);
            click(sort);
            ASSERT_TRUE(settle([&] { return find<ReorderableProfilesSheet>() != nullptr; }));
            drawFrames(40);
            shot(QStringLiteral("profiles_sort_sheet_%1_%2").arg(width).arg(name));
            // The sheet has to go before the add button beneath it can be clicked.
            closeTop();
            click(find<CommonFloatingActionButton>(QStringLiteral("addProfile"))->button());
            ASSERT_TRUE(settle([&] { return find<AddProfileView>() != nullptr; }));
            drawFrames(40);
            shot(QStringLiteral("profiles_add_sheet_%1_%2").arg(width).arg(name));
            closeTop();
            // The busy card shows its ring in place of the menu: the other subscription's.
            ASSERT_NO_FATAL_FAILURE(pressCardMenu(home.id, texts.edit()));
            ASSERT_TRUE(settle([&] { return find<EditProfileView>() != nullptr; }));
            drawFrames(40);
            shot(QStringLiteral("profiles_edit_%1_%2").arg(width).arg(name));
            closeTop();
            auto* scripts = push(new ScriptsView);
            Script saved = runTask(ScriptExt::save(Script::create(QStringLiteral("Strip ads")),
                                                   QString::fromLatin1(ScriptsView::kTemplate)));
            // The script must be in the list before its id is selected.
            runTask(rootContainer().read(scriptsProvider.notifier())->putChecked(saved));
            scripts->setSelectedId(saved.id);
            drawFrames(40);
            shot(QStringLiteral("scripts_%1_%2").arg(width).arg(name));
            // Removes the script so that the next pass doesn't show it beside a new one of the
            // same name.
            runTask(rootContainer().read(scriptsProvider.notifier())->delChecked(saved.id));
            // The first back only clears the selection.
            closeTop();
            closeTop();
        }
        // The inner loop ends at 500 wide; this restores the starting width before the next theme
        // is set.
        resize(QSize(1000, 760));
    }
}

}  // namespace
}  // namespace ostrune::test
