// The custom proxy groups reached as a person reaches them, in the real window: from the
// profile's menu to the overview, the list, the editor and its members picker; and pictures of
// each screen in both themes, as a bottom sheet and as a side sheet.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "custom_groups_fixture.h"
#include "theme/tooltip_text.h"
#include "views/overwrite/custom/custom_content.h"
#include "views/overwrite/groups/group_entries_view.h"
#include "views/overwrite/groups/group_entry_row.h"
#include "views/overwrite/groups/icon_edit_view.h"
#include "views/overwrite/overwrite_view.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/profiles_view.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/material/material_button.h"
#include "widgets/navigation/common_popup_menu.h"

namespace ostrune::test {
namespace {

// Drives the real widgets with synthetic clicks, then draws frames or polls with settle, because
// pages, sheets and stored rows turn up some time after the click that asks for them. The first
// test carries one group from an empty list through the editor and its picker into the database,
// then edits it again from its row. The second writes its groups directly and walks the same
// screens once per theme and width, taking pictures. Both need parsed() to hold before they open
// anything, and each step relies on the screen the previous one left on top.
class CustomGroupsAcceptanceTest : public CustomGroupsFixture {
public:
    // The click goes to the entry's inner button, not to the row itself. A null row also fails
    // here, since dynamic_cast of null gives null. A failed ASSERT returns only from this helper,
    // so the calling test runs on.
    void pressEntry(QWidget* row) {
        auto* entry = dynamic_cast<GroupEntryRow*>(row);
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(entry->button(), Qt::LeftButton, {}, entry->button()->rect().center());
        drawFrames(4);
    }
    // Leaves one nested page of the sheet per call, so a caller two pages deep must call it twice.
    // The 40 frames give the page change time to finish before the next lookup by object name.
    void back() {
        auto* button = find<QAbstractButton>(QStringLiteral("sheetBack"));
        ASSERT_NE(button, nullptr);
        click(button);
        drawFrames(40);
    }
    // Gives an empty string while the row or its label does not exist yet, which lets callers poll
    // it inside settle instead of crashing on a list that is still being built.
    QString typeShown(CustomProxyGroupsView* page, int row) {
        QWidget* widget = page->list()->rowWidget(row);
        auto* type =
            widget ? widget->findChild<TooltipText*>(QStringLiteral("proxyGroupType")) : nullptr;
        return type ? type->element().data : QString();
    }
    // Encodes a one-colour 32 by 32 image in memory, so the icon test needs no image file on disk.
    // QBuffer writes straight into bytes, which therefore holds the whole PNG once save returns.
    static QByteArray pngBytes() {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(QColor(0x2a, 0x77, 0xee));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

TEST_F(CustomGroupsAcceptanceTest, AddAGroupWithMembersThenChangeItsTypeOnLeaving) {
    ASSERT_TRUE(parsed());
    ASSERT_TRUE(goTo(PageLabel::profiles));
    // The menu lookup below dereferences both the view and the item without a check, so both must
    // exist first.
    ASSERT_TRUE(settle([&] {
        auto* profiles = find<ProfilesView>();
        return profiles && profiles->itemOf(profile.id);
    }));
    // Copied out of the loop so that the entry and its callback outlive the list menuItems()
    // returns. Parent and child labels must both match, and has_value() then tells a missing entry
    // from a found one.
    std::optional<PopupMenuItemData> overrideEntry;
    for (const PopupMenuItemData& item : find<ProfilesView>()->itemOf(profile.id)->menuItems()) {
        for (const PopupMenuItemData& sub : item.subItems) {
            if (item.label == AppLocalizations().more() &&
                sub.label == AppLocalizations().override())
                overrideEntry = sub;
        }
    }
    ASSERT_TRUE(overrideEntry.has_value());
    // Runs the menu entry's callback directly; the popup itself is not opened or clicked.
    overrideEntry->onPressed();
    OverwriteView* overwrite = nullptr;
    // The assignment inside the condition keeps the pointer that ended the wait, so no second
    // lookup is needed. The same pattern is used for the pages that follow.
    ASSERT_TRUE(settle([&] { return (overwrite = find<OverwriteView>()) != nullptr; }));
    drawFrames(20);
    clickCard(overwrite->kindCards().at(2));
    CustomContent* content = nullptr;
    ASSERT_TRUE(settle([&] { return (content = find<CustomContent>()) != nullptr; }));
    drawFrames(20);
    clickCard(content->groupsRow()->findChild<CommonCard*>());
    CustomProxyGroupsView* page = nullptr;
    ASSERT_TRUE(settle([&] { return (page = find<CustomProxyGroupsView>()) != nullptr; }));
    drawFrames(30);
    // Shows that the profile starts without groups, so the single group counted after saving can
    // only be the one made here.
    EXPECT_TRUE(page->emptyView()->isVisible());

    click(find<QAbstractButton>(QStringLiteral("proxyGroupsAdd")));
    drawFrames(60);
    ASSERT_NE(sheet(), nullptr);
    type(QStringLiteral("proxyGroupNameField"), QStringLiteral("Streaming"));
    tapSheetRow(QStringLiteral("selectProxiesRow"));
    ASSERT_NE(find<QWidget>(QStringLiteral("EditProxiesView")), nullptr);
    click(find<QAbstractButton>(QStringLiteral("groupEntriesAdd")));
    drawFrames(40);
    auto* picker = find<GroupEntriesPicker>();
    ASSERT_NE(picker, nullptr);
    // The order of the presses matters: the edited group and the stored row are both compared with
    // exactly this sequence. Each row is looked up afresh, after the frames drawn for the previous
    // press.
    for (const char* name : {"DIRECT", "Tokyo 01", "Osaka 02"}) {
        QWidget* row = nullptr;
        ASSERT_TRUE(settle([&] { return (row = picker->rowOf(QString::fromLatin1(name))); }))
            << name;
        pressEntry(row);
        drawFrames(30);
    }
    // The first step goes from the picker to the members page, the second from there to the
    // editor.
    back();
    back();
    ASSERT_NE(find<QWidget>(QStringLiteral("EditProxyGroupView")), nullptr);
    // Checks the editor's unsaved state, so a wrong member list shows up before saving is
    // involved.
    EXPECT_EQ(editedGroup().proxies, (QList<QString>{"DIRECT", "Tokyo 01", "Osaka 02"}));
    pressSave();
    ASSERT_TRUE(sheetClosed());
    ASSERT_TRUE(settle([&] { return page->groups().size() == 1; }));
    EXPECT_EQ(page->groups().first().name, QStringLiteral("Streaming"));
    // Reads the table itself rather than the page's model. The text comparison fixes the member
    // order and the compact JSON form, without spaces after the commas.
    EXPECT_EQ(rows(QStringLiteral("SELECT proxies FROM proxy_groups WHERE profile_id = %1")
                       .arg(profile.id)),
              (QStringList{R"(["DIRECT","Tokyo 01","Osaka 02"])"}));
    // No type was chosen in the editor, so this is the one a new group gets by default.
    ASSERT_TRUE(settle([&] { return typeShown(page, 0) == QStringLiteral("Selector"); }));

    // Reopen by tapping the row, change the type, tap outside and confirm the question.
    clickCard(page->list()->rowWidget(0)->findChild<DecorationListItem*>()->card());
    drawFrames(60);
    ASSERT_NE(sheet(), nullptr);
    tapSheetRow(QStringLiteral("proxyGroupTypeRow"));
    // The option is found by its visible text among the dialog's labels, and the click lands on
    // the centre of that label.
    QWidget* urlTest = nullptr;
    for (QLabel* label : dialogRoute()->view()->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("URLTest"))
            urlTest = label;
    }
    ASSERT_NE(urlTest, nullptr);
    QTest::mouseClick(urlTest, Qt::LeftButton, {}, urlTest->rect().center());
    drawFrames(40);
    // The changed type is still unsaved, so tapping outside raises the question instead of simply
    // closing the sheet. Confirming it must store the change, which the row's new type then proves
    // without pressSave being called.
    tapOutsideSheet();
    ASSERT_TRUE(dialogSays(AppLocalizations().dataChangedSave()));
    answer(Answer::confirm);
    ASSERT_TRUE(sheetClosed());
    EXPECT_TRUE(settle([&] { return typeShown(page, 0) == QStringLiteral("URLTest"); }));
    shot(QStringLiteral("custom_groups_after_type_change"));
}

TEST_F(CustomGroupsAcceptanceTest, Pictures) {
    ASSERT_TRUE(parsed());
    // Declared outside the loops so that it keeps answering the icon address through all four
    // passes.
    LoopbackHttpServer server;
    server.answer(CannedReply{200, {{"content-type", "image/png"}}, pngBytes()});
    // This group must come first in the list: the loop opens groupList().first() and then relies
    // on its Tokyo 01 member and its icon.
    ProxyGroup streaming =
        makeGroup("Streaming", {"DIRECT", "Tokyo 01", "Osaka 02", "Seoul 03"}, "a0");
    streaming.icon = server.url(QStringLiteral("/stream.png"));
    streaming.type = GroupType::URLTest;
    writeGroup(streaming);
    ProxyGroup broken = makeGroup("Broken group with a rather long name that will be cut",
                                  {"DIRECT", "Vanished node"}, "a1");
    broken.use = QList<QString>{QStringLiteral("subA")};
    writeGroup(broken);
    ProxyGroup all = makeGroup("Everything", {}, "a2");
    all.includeAllProxies = true;
    all.type = GroupType::LoadBalance;
    writeGroup(all);
    // Two themes times two widths make four passes of five pictures, twenty in all. The tail keeps
    // their names apart, as in custom_group_editor_dark_1000.
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        updateSetting(themeSettingProvider, [mode](ThemeProps& p) { p.themeMode = mode; });
        for (const int width : {500, 1000}) {
            resize({width, 760});
            const QString tail =
                QStringLiteral("%1_%2").arg(mode == ThemeMode::dark ? "dark" : "light").arg(width);
            CustomProxyGroupsView* page = openGroups();
            // Waits for all three written groups, so the list picture is not taken half filled.
            ASSERT_TRUE(settle([&] { return page->groups().size() == 3; }));
            drawFrames(30);
            shot(QStringLiteral("custom_groups_list_invalid_") + tail);

            ASSERT_NE(openEditor(page, groupList().first()), nullptr);
            drawFrames(30);
            shot(QStringLiteral("custom_group_editor_") + tail);

            tapSheetRow(QStringLiteral("selectProxiesRow"));
            auto* members = find<GroupEntriesView>();
            ASSERT_NE(members, nullptr);
            pressEntry(members->rowOf(QStringLiteral("Tokyo 01")));
            // Together with the 4 frames in pressEntry this makes only ten after the press, far
            // fewer than the 40 given to page changes, so the picture shows the row soon after it
            // was pressed.
            drawFrames(6);
            shot(QStringLiteral("custom_group_members_removing_") + tail);
            click(find<QAbstractButton>(QStringLiteral("groupEntriesAdd")));
            drawFrames(40);
            shot(QStringLiteral("custom_group_members_picker_") + tail);
            back();
            back();

            tapSheetRow(QStringLiteral("proxyGroupIconRow"));
            IconEditView* icon = find<IconEditView>();
            ASSERT_NE(icon, nullptr);
            // The icon comes over HTTP, so the preview is pictured only once its file has arrived.
            ASSERT_TRUE(settle([&] { return icon->state()->file().has_value(); }));
            drawFrames(50);
            shot(QStringLiteral("custom_group_icon_preview_") + tail);
            back();

            // Closes the editor without pressing save. The next pass presses Tokyo 01 again, so
            // the removal made above must not reach the stored group.
            BuildContextExtension::safeNestedPop(
                find<QWidget>(QStringLiteral("EditProxyGroupView")));
            ASSERT_TRUE(sheetClosed());
            // The page must be gone before the next pass, or a lookup by type could find this old
            // one instead of the newly opened page.
            navigator()->maybePop();
            ASSERT_TRUE(settle([&] { return find<CustomProxyGroupsView>() == nullptr; }));
        }
    }
}

}  // namespace
}  // namespace ostrune::test
