/*
 * Starts the application with one stored profile and lets tests seed group rows, open the groups
 * page, and type, tap and save in the editor sheet. A test usually writes groups to the table,
 * opens the sheet on one of them, then reads the outcome from the sheet's draft, the providers or
 * plain SQL. SetUp has to run first, because it stores the profile whose id the helpers pass on.
 * Input helpers draw a fixed number of frames after acting, so the next step meets widgets that
 * have moved on.
 */
#pragma once

// The custom proxy groups of a profile on the running application: a real database, the
// stand-in core's parse of a profile with proxies, groups and two proxy providers, and the
// group editor's nested sheet driven as a person would.

#include <QAbstractButton>
#include <QTest>

#include "common/snowflake.h"
#include "database/row_mapping.h"
#include "l10n/app_localizations.h"
#include "profiles_fixture.h"
#include "providers/custom_overwrite.h"
#include "providers/profile_state.h"
#include "views/overwrite/groups/custom_proxy_groups_view.h"
#include "views/overwrite/groups/proxy_group_editor.h"
#include "views/overwrite/sheet/nested_editor_sheet.h"
#include "widgets/card/common_card.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/modal_route.h"
#include "widgets/scope/sheet_context.h"

namespace ostrune::test {

// The tests lean on these names: "Tokyo 01" is a member that exists and subA a provider that
// exists, while "Gone" and "nope" have to stay absent, since tests expect a warning for them.
inline constexpr char kGroupsYaml[] = R"(mixed-port: 7890
proxies:
  - {name: "Tokyo 01", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}
  - {name: "Osaka 02", type: vmess, server: 127.0.0.1, port: 8002, uuid: 0b7c4c2a-9b0e-4f4e-8d1e-3c1f0e6b2a11, alterId: 0, cipher: auto}
  - {name: "Seoul 03", type: trojan, server: 127.0.0.1, port: 8003, password: a}
proxy-providers:
  subA: {type: file, path: ./subA.yaml, health-check: {enable: false}}
  subB: {type: file, path: ./subB.yaml, health-check: {enable: false}}
proxy-groups:
  - {name: "Proxy", type: select, proxies: ["Tokyo 01", "Osaka 02"]}
rules:
  - MATCH,Proxy
)";

class CustomGroupsFixture : public ProfilesFixture {
public:
    Profile profile;
    std::vector<std::unique_ptr<rx::SubscriptionBase>> kept;

    void SetUp() override {
        ProfilesFixture::SetUp();
        ASSERT_TRUE(start(startSize()));
        profile = storeProfile(QStringLiteral("Home"), QString(), QByteArray(kGroupsYaml));
        keepFor(profile.id);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the subscriptions were made last, on the running application's
        // root container, so they go before the base fixture tears down.
        kept.clear();
        ProfilesFixture::TearDown();
    }
    virtual QSize startSize() const { return {1000, 760}; }

    // The callback does nothing on purpose. The point is the subscription itself, which gives the
    // provider a listener until TearDown.
    template <typename L>
    void keep(const L& listenable) {
        kept.push_back(std::make_unique<rx::Subscription<typename L::Value>>(
            rootContainer().listen(listenable, [](const typename L::Value&) {})));
    }
    void keepFor(qint64 id) {
        keep(profileCustomRulesProvider(id));
        keep(proxyGroupsProvider(id));
        keep(customOverwriteDateProvider(id));
    }
    // Waits until the core's parse of the profile is in.
    bool parsed() {
        // Subscribed before the wait, so the provider has a listener throughout; the read in the
        // loop only looks at its current value.
        keep(clashConfigProvider(profile.id));
        return settle([&] {
            return rootContainer().read(clashConfigProvider(profile.id)).valueOrNull() != nullptr;
        });
    }

    std::shared_ptr<ProxyGroups> groups(std::optional<qint64> id = std::nullopt) {
        return rootContainer().read(proxyGroupsProvider(id.value_or(profile.id)).notifier());
    }
    // Empty also when the provider has no value yet, so wait with settle() before taking an empty
    // result as a fact.
    QList<ProxyGroup> groupList() {
        return rootContainer().read(proxyGroupsProvider(profile.id)).valueOr(QList<ProxyGroup>());
    }
    // Exists in memory only, under a fresh id and without a profile. With no order given it has no
    // sort key.
    static ProxyGroup makeGroup(const QString& name, QList<QString> members = {},
                                std::optional<QString> order = std::nullopt) {
        ProxyGroup group;
        group.id = snowflake().id();
        group.name = name;
        group.proxies = std::move(members);
        group.order = std::move(order);
        return group;
    }
    // Written straight into the table, as a restore or a quick fill would.
    ProxyGroup writeGroup(ProxyGroup group) {
        runTask(db().proxyGroups.put(ProxyGroupsCompanionExt::toCompanion(group, profile.id)));
        settle([&] {
            for (const ProxyGroup& g : groupList()) {
                if (g.id == group.id)
                    return true;
            }
            return false;
        });
        // Set to match the row as it is read back, so the returned group can be compared with one
        // from groupList().
        group.profileId = profile.id;
        return group;
    }
    // Reads column 0 alone, as text, so a query must join or cast what it needs into one string.
    QStringList rows(const QString& sql) {
        drain();
        return runTask(
            db().customSelect<QString>(
                    sql.toStdString(), {}, 0,
                    [](const RowReader& row) { return SqlAdapter<QString>::fromSql(row.value(0)); })
                .get());
    }

    CustomProxyGroupsView* openGroups() {
        auto* page = push(new CustomProxyGroupsView(profile.id));
        drawFrames(20);
        return page;
    }
    NestedEditorSheet* sheet() const { return find<NestedEditorSheet>(); }
    // Calls the page's handlers directly instead of clicking. No group means a new one; a null
    // result means that no sheet came up.
    NestedEditorSheet* openEditor(CustomProxyGroupsView* page, std::optional<ProxyGroup> group) {
        if (group)
            page->_handleEditProxyGroup(*group);
        else
            page->_handleAdd();
        drawFrames(60);
        return sheet();
    }
    // The draft lives in the sheet's own container, apart from the root one, so this needs an open
    // sheet.
    ProxyGroup editedGroup() { return sheet()->container().read(proxyGroupProvider); }
    void edit(const std::function<void(ProxyGroup&)>& change) {
        sheet()->container().read(proxyGroupProvider.notifier())->update([&](const ProxyGroup& g) {
            ProxyGroup next = g;
            change(next);
            return next;
        });
        drawFrames(10);
    }
    TextField* field(const QString& name) const { return find<TextField>(name); }
    void type(const QString& fieldName, const QString& text) {
        TextField* f = field(fieldName);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_NE(f, nullptr) << fieldName.toStdString();
        f->editor()->setFocus();
        QTest::keyClicks(f->editor(), text);
        drawFrames(5);
    }
    void clear(const QString& fieldName) {
        TextField* f = field(fieldName);
        ASSERT_NE(f, nullptr) << fieldName.toStdString();
        f->editor()->setFocus();
        f->editor()->selectAll();
        QTest::keyClick(f->editor(), Qt::Key_Backspace);
        drawFrames(5);
    }
    void clickCard(QWidget* card) {
        auto* surface = card->findChild<QAbstractButton*>();
        ASSERT_NE(surface, nullptr);
        click(surface);
    }
    void tapSheetRow(const QString& name) {
        auto* row = find<DecorationListItem>(name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        clickCard(row->card());
        drawFrames(40);
    }
    void pressSave() {
        auto* form = find<QWidget>(QStringLiteral("EditProxyGroupView"));
        ASSERT_NE(form, nullptr);
        QAbstractButton* check = nullptr;
        // Found by its check icon inside the form; hidden ones are skipped and the last visible
        // match wins.
        for (auto* button : form->findChildren<QAbstractButton*>()) {
            if (auto* icon = qobject_cast<IconButton*>(button);
                icon && icon->iconName() == QStringLiteral("check") && icon->isVisible())
                check = icon;
        }
        ASSERT_NE(check, nullptr);
        click(check);
        drawFrames(20);
    }
    void tapOutsideSheet() {
        ASSERT_NE(sheet(), nullptr);
        auto* route = dynamic_cast<ModalRoute*>(Route::of(sheet()));
        ASSERT_NE(route, nullptr);
        const QPoint point(3, 3);
        // childAt gives null where no child lies, and then the view itself takes the click.
        // mouseClick wants coordinates local to its target, hence the mapping.
        QWidget* target = route->view()->childAt(point);
        if (!target)
            target = route->view();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(route->view(), point));
        drawFrames(40);
    }
    void pressBack() {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(sheet()), Qt::Key_Escape);
        drawFrames(40);
    }
    bool sheetClosed() {
        return settle([&] { return sheet() == nullptr; }, 3000);
    }
};

}  // namespace ostrune::test
