// The custom overwrite of a profile: its overview with the quick fill, the custom rules list and
// the rule editor in its nested sheet, on the running application with a real database and the
// stand-in core's parse.
#include <gtest/gtest.h>

#include <QLabel>

#include "actions/setup_action.h"
#include "common/snowflake.h"
#include "l10n/app_localizations.h"
#include "models/script.h"
#include "profiles_fixture.h"
#include "providers/custom_overwrite.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "views/common/setting_rows.h"
#include "views/overwrite/custom/custom_content.h"
#include "views/overwrite/overwrite_view.h"
#include "views/overwrite/sheet/nested_editor_sheet.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/profiles_view.h"
#include "views/rules/custom_rule_editor.h"
#include "views/rules/custom_rules_view.h"
#include "views/rules/rule_item.h"
#include "views/rules/rule_list_view.h"
#include "widgets/card/common_card.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/material/material_switch.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/modal_route.h"
#include "widgets/scope/sheet_context.h"
#include "widgets/status/null_status.h"
#include "yaml_reader.h"

namespace ostrune::test {
namespace {

// The profile most of the tests run on. Tests address its entries by position as well as by name:
// groups 0 and 1 carry the tolerance and the strategy, and rules 2 and 4 are the SUB-RULE and the
// MATCH. Reordering or adding entries therefore means changing those indexes too.
constexpr char kCustomYaml[] = R"(mixed-port: 7890
proxies:
  - {name: "Tokyo 01", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}
  - {name: "Osaka 02", type: ss, server: 127.0.0.1, port: 8002, cipher: aes-128-gcm, password: a}
proxy-groups:
  - {name: "Auto", type: url-test, proxies: ["Tokyo 01", "Osaka 02"], url: "http://127.0.0.1/t", interval: 300, tolerance: 50}
  - {name: "Balance", type: load-balance, proxies: ["Tokyo 01", "Osaka 02"], url: "http://127.0.0.1/t", interval: 300, strategy: round-robin}
  - {name: "Proxy", type: select, proxies: ["Auto", "Balance", "Tokyo 01"]}
rule-providers:
  ads: {type: file, behavior: domain, path: ./ads.yaml}
  cn: {type: file, behavior: ipcidr, path: ./cn.yaml}
sub-rules:
  inner:
    - DOMAIN,inner.example,DIRECT
rules:
  - DOMAIN-SUFFIX,example.org,Proxy
  - AND,((DOMAIN,a.example),(NETWORK,TCP)),Auto
  - SUB-RULE,(NETWORK,UDP),inner
  - RULE-SET,ads,REJECT
  - MATCH,Proxy
)";

// These two must match the number of proxy-groups and rules entries in kCustomYaml. The quick fill
// is expected to store exactly that many rows.
constexpr int kParsedGroups = 3;
constexpr int kParsedRules = 5;

// Fills in three fields and leaves the rest, the id included, at their defaults. Content and
// target are optional fields, so passing QString() stores a present but null string, not an absent
// one. Callers that need the field absent call reset() on it afterwards.
Rule customRule(RuleAction action, const QString& content, const QString& target) {
    Rule rule;
    rule.ruleAction = action;
    rule.content = content;
    rule.ruleTarget = target;
    return rule;
}

// Starts the application with one stored profile and offers helpers at three levels: the
// providers' lists, the SQL tables behind them, and the widgets of the rules page and its sheet.
// The helpers read profile.id when called, so a test that assigns another profile points them all
// at it, but has to call keep() again for that profile's providers.
class CustomOverwriteFixture : public ProfilesFixture {
public:
    Profile profile;
    std::vector<std::unique_ptr<rx::SubscriptionBase>> kept;

    void SetUp() override {
        ProfilesFixture::SetUp();
        // The size comes from a virtual method, so a derived suite can choose the window width
        // before the application starts.
        ASSERT_TRUE(start(startSize()));
        profile = storeProfile(QStringLiteral("Home"), QString(), QByteArray(kCustomYaml));
        // The three providers get a listener before the test body runs, so the tests can read them
        // without opening a page first.
        keep(profileCustomRulesProvider(profile.id));
        keep(proxyGroupsProvider(profile.id));
        keep(customOverwriteDateProvider(profile.id));
    }
    void TearDown() override {
        // The subscriptions were made through rootContainer(), so they are dropped before the base
        // fixture takes the application down.
        kept.clear();
        ProfilesFixture::TearDown();
    }
    virtual QSize startSize() const { return {1000, 760}; }

    // Listens with an empty callback, so that the provider has a listener until TearDown. The
    // subscriptions have different value types, hence the common base pointer in the vector.
    // Keeping the same provider twice just adds a second subscription.
    template <typename L>
    void keep(const L& listenable) {
        kept.push_back(std::make_unique<rx::Subscription<typename L::Value>>(
            rootContainer().listen(listenable, [](const typename L::Value&) {})));
    }
    std::shared_ptr<ProfileCustomRules> customRules() {
        return rootContainer().read(profileCustomRulesProvider(profile.id).notifier());
    }
    // Gives an empty list while the provider has no value, so an empty result alone doesn't tell
    // "loading" from "no rules". Tests that need certainty also count the rows with
    // storedCustomRules().
    QList<Rule> customList() {
        return rootContainer().read(profileCustomRulesProvider(profile.id)).valueOr(QList<Rule>());
    }
    // Reads one number straight from the database, past the providers, after draining pending
    // work. The result is -1 when the query yields no row, which keeps it apart from a COUNT of 0.
    qint64 scalar(const QString& sql) {
        drain();
        const auto rows =
            runTask(db().customSelect<qint64>(sql.toStdString(), {}, 0,
                                              [](const RowReader& row) {
                                                  return SqlAdapter<qint64>::fromSql(row.value(0));
                                              })
                        .get());
        return rows.isEmpty() ? -1 : rows.first();
    }
    qint64 storedGroups() {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM proxy_groups WHERE profile_id = %1")
                          .arg(profile.id));
    }
    // The join counts a link only if its rule row exists too, and the scene filter leaves out
    // rules linked to the profile for another purpose.
    qint64 storedCustomRules() {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM profile_rule_mapping m JOIN rules r ON "
                                     "r.id = m.rule_id WHERE m.profile_id = %1 AND m.scene = "
                                     "'custom'")
                          .arg(profile.id));
    }
    // Maps rule id to the sort key of its link. The column name is quoted because ORDER is an SQL
    // keyword.
    QMap<qint64, QString> customKeys() {
        drain();
        const auto rows = runTask(
            db().customSelect<std::pair<qint64, QString>>(
                    QStringLiteral("SELECT rule_id, \"order\" FROM profile_rule_mapping WHERE "
                                   "profile_id = %1 AND scene = 'custom'")
                        .arg(profile.id)
                        .toStdString(),
                    {}, 0,
                    [](const RowReader& row) {
                        return std::pair{SqlAdapter<qint64>::fromSql(row.value(0)),
                                         SqlAdapter<QString>::fromSql(row.value(1))};
                    })
                .get());
        QMap<qint64, QString> keys;
        for (const auto& [id, key] : rows)
            keys.insert(id, key);
        return keys;
    }
    // Waits until the core's parse of the profile is in.
    bool parsed() {
        // The subscription comes first so the parse has a listener while settle() polls for it.
        // For a profile that never gets a parse the value stays null and the result is false.
        keep(clashConfigProvider(profile.id));
        return settle([&] {
            return rootContainer().read(clashConfigProvider(profile.id)).valueOrNull() != nullptr;
        });
    }
    // Stores rules one by one; each new one goes in front.
    QList<Rule> storeRules(const QList<Rule>& rules) {
        // Because new rules go in front, the returned list is the reverse of the argument: storing
        // c, b, a gives a, b, c. Tests that index the result depend on this.
        for (const Rule& rule : rules)
            customRules()->put(rule);
        // The wait compares the size of the whole list with the number of rules given, so it is
        // met only when the profile had no custom rules before.
        settle([&] { return customList().size() == rules.size(); });
        drain();
        return customList();
    }

    // Clicks the first button found inside the card, since the card is a plain widget around its
    // clickable surface. A failed assertion here leaves this helper, not the calling test.
    void clickCard(QWidget* card) {
        auto* surface = card->findChild<QAbstractButton*>();
        ASSERT_NE(surface, nullptr);
        click(surface);
    }
    // A row of the editor or a picker, by name.
    void tapSheetRow(const QString& name) {
        auto* row = find<DecorationListItem>(name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        clickCard(row->card());
        // A tapped row may push or pop a page inside the sheet. The frames let that transition
        // finish before the caller looks for widgets.
        drawFrames(40);
    }

    CustomRulesView* openRules() {
        auto* page = push(new CustomRulesView(profile.id));
        drawFrames(20);
        return page;
    }
    // Searches anew on each call and returns null when no sheet is open. sheetClosed() is built on
    // that, and callers don't hold a pointer that could outlive the sheet.
    NestedEditorSheet* sheet() const { return find<NestedEditorSheet>(); }
    // Without a rule the editor opens for a new one, with a rule it opens on that one. The handler
    // is called directly instead of through a row or the add button. The result is null if no
    // sheet came up.
    NestedEditorSheet* openEditor(CustomRulesView* page, std::optional<Rule> rule) {
        page->_handleAddOrUpdate(std::move(rule));
        drawFrames(60);
        return sheet();
    }
    // Reads the draft from the sheet's own container, not from the root one. The draft is separate
    // from the stored rule, so tests can compare the two. A sheet must be open.
    Rule editedRule() { return sheet()->container().read(ruleProvider); }
    // Changes the draft without going through the form's fields or pickers. The change is applied
    // to a copy that is handed back, so the notifier receives a new value and the form follows it
    // during the frames drawn after.
    void edit(const std::function<void(Rule&)>& change) {
        sheet()->container().read(ruleProvider.notifier())->update([&](const Rule& rule) {
            Rule next = rule;
            change(next);
            return next;
        });
        drawFrames(10);
    }
    // A tap outside the sheet.
    void tapOutsideSheet() {
        ASSERT_NE(sheet(), nullptr);
        // The route's view spans the sheet and the area around it, so a point near its corner can
        // lie outside the sheet.
        auto* route = dynamic_cast<ModalRoute*>(Route::of(sheet()));
        ASSERT_NE(route, nullptr);
        // Where a pointer would land: the deepest widget under the point.
        const QPoint point(3, 3);
        // childAt() returns null where no child lies under the point, and then the view itself
        // takes the click. The point is mapped into the target's own coordinates, as mouseClick()
        // expects.
        QWidget* target = route->view()->childAt(point);
        if (!target)
            target = route->view();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(route->view(), point));
        drawFrames(40);
    }
    void pressBack() {
        // Escape goes to the focused widget, as a real key press would. If nothing has the focus,
        // the sheet gets it.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(sheet()), Qt::Key_Escape);
        drawFrames(40);
    }
    // Waits out the closing transition under a limit of 3000. It returns false if a sheet can
    // still be found then, for example because a question is holding it open.
    bool sheetClosed() {
        return settle([&] { return sheet() == nullptr; }, 3000);
    }
    // The profile's final configuration as the builder writes it.
    nlohmann::ordered_json builtConfig() {
        // Goes through the setup action, so the result follows the stored profile, its overwrite
        // type included. Tests that expect custom groups and rules here call useCustomOverwrite()
        // first.
        const QString text = runTask(
            rootContainer().read(setupActionProvider.notifier())->getProfileWithId(profile.id));
        return readYaml(text);
    }
    void useCustomOverwrite() {
        // The update works on a copy of the profile, and drain() follows so that the new type is
        // in place before a page or the builder reads it.
        profilesNotifier()->updateProfile(profile.id, [](const Profile& p) {
            Profile next = p;
            next.overwriteType = OverwriteType::custom;
            return next;
        });
        drain();
    }
    OverwriteView* openOverwrite() {
        auto* page = push(new OverwriteView(profile.id));
        drawFrames(30);
        return page;
    }
    // Writes of rule rows fail from now on.
    void failRuleWrites() {
        // A save may insert or update, so both are blocked. RAISE(ABORT) undoes the statement and
        // makes its text the error message, which the test then looks for in the dialog. TEMP
        // triggers belong to the connection and vanish with it. The names differ by operation, and
        // a second call on the same connection would collide with them.
        for (const char* op : {"INSERT", "UPDATE"}) {
            runTask(db().customStatement(std::string("CREATE TEMP TRIGGER fail_rules_") + op +
                                         " BEFORE " + op +
                                         " ON rules BEGIN SELECT RAISE(ABORT, 'disk refused the "
                                         "rule'); END"));
        }
    }
};

// ---- The overview and the quick fill ----

class CustomContentTest : public CustomOverwriteFixture {
public:
    // The overwrite type is set before the page opens, so that the page comes up with the custom
    // content. Callers check the result for null.
    CustomContent* openCustom() {
        useCustomOverwrite();
        openOverwrite();
        return find<CustomContent>();
    }
};

// Follows the quick fill from the banner through the confirmation to the tables, then to the built
// configuration. This shows that the rows exist and also that they turn back into the same groups
// and rules.
TEST_F(CustomContentTest, QuickFillStoresTheParseAndTheBuiltGroupsKeepTheirKeys) {
    ASSERT_TRUE(parsed());
    CustomContent* content = openCustom();
    ASSERT_NE(content, nullptr);
    // The banner is waited for because both counts start at -1 and it shows up only once they have
    // arrived as 0.
    ASSERT_TRUE(settle([&] { return content->banner()->isVisible(); }));
    EXPECT_EQ(content->groupsBadge()->text(), QStringLiteral("0"));
    EXPECT_EQ(content->rulesBadge()->text(), QStringLiteral("0"));
    shot(QStringLiteral("custom_content_banner"));

    click(content->quickFillButton());
    ASSERT_TRUE(dialogSays(AppLocalizations().confirmOverwriteTip()));
    answer(Answer::confirm);
    ASSERT_TRUE(settle([&] { return content->rulesCount() == kParsedRules; }));
    EXPECT_EQ(storedGroups(), kParsedGroups);
    EXPECT_EQ(storedCustomRules(), kParsedRules);
    // Groups and rules reach the page through separate providers, so the rules count being right
    // doesn't mean the groups count is. It gets its own wait.
    ASSERT_TRUE(settle([&] { return content->groupsCount() == kParsedGroups; }));
    EXPECT_EQ(content->groupsBadge()->text(), QString::number(kParsedGroups));
    EXPECT_FALSE(content->banner()->isVisible());
    shot(QStringLiteral("custom_content"));

    // The custom groups pick their nodes as the profile's did.
    const auto config = builtConfig();
    // The sizes are asserted before the entries are indexed. Tolerance and strategy each belong to
    // one type of group, so they show that type-specific keys survive storing, and rule 2 shows
    // that the brackets and the inner comma do.
    ASSERT_EQ(config["proxy-groups"].size(), static_cast<size_t>(kParsedGroups));
    EXPECT_EQ(config["proxy-groups"][0]["tolerance"], 50);
    EXPECT_EQ(config["proxy-groups"][1]["strategy"], "round-robin");
    ASSERT_EQ(config["rules"].size(), static_cast<size_t>(kParsedRules));
    EXPECT_EQ(config["rules"][2].get<std::string>(), "SUB-RULE,(NETWORK,UDP),inner");
    EXPECT_EQ(config["rules"][4].get<std::string>(), "MATCH,Proxy");
}

// Each case stores a new profile holding a single rule, then expects that one rule and no groups
// afterwards. Without the rule, a fill that wiped the list would go unnoticed.
TEST_F(CustomContentTest, AQuickFillThatIsDeclinedOrFailsChangesNothing) {
    struct Case {
        const char* name;
        QByteArray yaml;
        ProfilesFixture::Answer answer;
        // Shown after the confirmation; empty for none.
        QString told;
    };
    // The third profile has a group without a name, so it is the parse that fails, after the user
    // has already agreed.
    const Case cases[] = {
        {"declined", QByteArray(kCustomYaml), Answer::cancel, {}},
        {"dismissed", QByteArray(kCustomYaml), Answer::dismiss, {}},
        {"unparsable", QByteArray("proxy-groups:\n  - {type: select, proxies: []}\n"),
         Answer::confirm, QStringLiteral("proxy group without a name")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile = storeProfile(QStringLiteral("P"), QString(), c.yaml);
        keep(profileCustomRulesProvider(profile.id));
        customRules()->put(customRule(RuleAction::DOMAIN, QStringLiteral("kept.example"),
                                      QStringLiteral("DIRECT")));
        ASSERT_TRUE(settle([&] { return customList().size() == 1; }));
        CustomContent content(profile.id);
        // The handler waits for the dialog's answer, so the test can't wait for the handler. It is
        // detached, and the frames that follow let it get as far as the dialog.
        detach(content._handleQuickFill(), QStringLiteral("test"));
        drawFrames(20);
        ASSERT_TRUE(dialogSays(AppLocalizations().confirmOverwriteTip()));
        answer(c.answer);
        drawFrames(40);
        if (!c.told.isEmpty()) {
            ASSERT_TRUE(settle([&] { return dialogSays(c.told); }));
            // A missing cancel button marks this dialog as a plain notice: it reports the failure
            // and asks nothing.
            EXPECT_EQ(dialogButton(AppLocalizations().cancel()), nullptr);
            answer(Answer::confirm);
        } else {
            EXPECT_EQ(dialogRoute(), nullptr);
        }
        EXPECT_EQ(storedCustomRules(), 1);
        EXPECT_EQ(storedGroups(), 0);
    }
}

// Checks the state before any data has come in: a count of -1 means "not known yet" and must not
// be taken for an empty profile, which would bring up the banner.
TEST_F(CustomContentTest, ACountStillLoadingShowsMinusOneAndNoBanner) {
    ASSERT_TRUE(parsed());
    // A new profile is needed, because the one from SetUp already has listeners and may have
    // delivered its values.
    const Profile fresh = storeProfile(QStringLiteral("Fresh"), QString(), QByteArray(kCustomYaml));
    CustomContent content(fresh.id);
    // Nothing has been delivered before the first turn of the event loop.
    EXPECT_EQ(content.groupsBadge()->text(), QStringLiteral("-1"));
    EXPECT_EQ(content.rulesBadge()->text(), QStringLiteral("-1"));
    // The content is never shown here, so isVisible() would be false whatever the banner's state.
    // isHidden() asks about the banner itself.
    EXPECT_TRUE(content.banner()->isHidden());
}

// ---- The custom rules list ----

class CustomRulesViewTest : public CustomOverwriteFixture {};

// The stored order is a, b, c. Moving index 2 to 0 has to give c a key that sorts before the old
// key of a, while the keys of a and b stay as they were. The keys are compared as strings.
TEST_F(CustomRulesViewTest, ReorderWritesOnlyTheMovedLink) {
    const QList<Rule> rules = storeRules({customRule(RuleAction::DOMAIN, "c.example", "DIRECT"),
                                          customRule(RuleAction::DOMAIN, "b.example", "DIRECT"),
                                          customRule(RuleAction::DOMAIN, "a.example", "DIRECT")});
    ASSERT_EQ(rules.size(), 3);
    const QMap<qint64, QString> before = customKeys();
    CustomRulesView* page = openRules();
    page->_handleReorder(2, 0);
    ASSERT_TRUE(settle([&] { return customList().first().id == rules.last().id; }));
    const QMap<qint64, QString> after = customKeys();
    EXPECT_LT(after.value(rules.last().id), before.value(rules.first().id));
    EXPECT_EQ(after.value(rules.at(0).id), before.value(rules.at(0).id));
    EXPECT_EQ(after.value(rules.at(1).id), before.value(rules.at(1).id));
}

// Selecting all when everything is already selected clears the selection. The add button is there
// only while nothing is selected, so it serves as the visible sign of the mode.
TEST_F(CustomRulesViewTest, SelectAllTwiceAndDeletingThreeAsksOnce) {
    storeRules({customRule(RuleAction::DOMAIN, "c.example", "DIRECT"),
                customRule(RuleAction::DOMAIN, "b.example", "DIRECT"),
                customRule(RuleAction::DOMAIN, "a.example", "DIRECT")});
    CustomRulesView* page = openRules();
    ASSERT_NE(find<QAbstractButton>(QStringLiteral("rulesAdd")), nullptr);
    page->_handleSelectAll();
    drawFrames(10);
    EXPECT_EQ(page->selection().ids().size(), 3);
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("rulesAdd")), nullptr);
    page->_handleSelectAll();
    drawFrames(10);
    EXPECT_TRUE(page->selection().ids().isEmpty());
    EXPECT_NE(find<QAbstractButton>(QStringLiteral("rulesAdd")), nullptr);

    page->_handleSelectAll();
    detach(page->_handleDelete(), QStringLiteral("test"));
    drawFrames(20);
    // With three rules selected there is one question for all of them. Cancelling it keeps both
    // the rules and the selection, so the delete can be tried again at once.
    ASSERT_TRUE(dialogSays(AppLocalizations().deleteMultipTip(AppLocalizations().rule())));
    answer(Answer::cancel);
    EXPECT_EQ(customList().size(), 3);
    EXPECT_EQ(page->selection().ids().size(), 3);
    detach(page->_handleDelete(), QStringLiteral("test"));
    drawFrames(20);
    answer(Answer::confirm);
    ASSERT_TRUE(settle([&] { return customList().isEmpty(); }));
    EXPECT_EQ(dialogRoute(), nullptr);
    EXPECT_TRUE(page->selection().ids().isEmpty());
    EXPECT_EQ(storedCustomRules(), 0);
    EXPECT_NE(find<NullStatus>(QStringLiteral("customRulesEmpty")), nullptr);
}

// A target is valid if it is a built-in policy in any letter case, a proxy from the parse, or a
// custom group of the profile. "Proxy" is invalid although the YAML has a group of that name,
// because it isn't among the custom groups.
TEST_F(CustomRulesViewTest, RowsAreJudgedAgainstTheProfilesNames) {
    ASSERT_TRUE(parsed());
    ProxyGroup group;
    // The id is set once and shared by the renamed copy further down, so the second put() changes
    // this group and doesn't add another.
    group.id = snowflake().id();
    group.name = QStringLiteral("Mine");
    group.proxies = QList<QString>{QStringLiteral("Tokyo 01")};
    ASSERT_TRUE(rootContainer().read(proxyGroupsProvider(profile.id).notifier())->put(group));
    Rule sub = customRule(RuleAction::SUB_RULE, "(NETWORK,UDP)", QString());
    // A SUB-RULE points to a sub-rule, not to a target, so the target is removed entirely instead
    // of being left as a null string.
    sub.ruleTarget.reset();
    sub.subRule = QStringLiteral("inner");
    Rule missingSub = sub;
    missingSub.subRule = QStringLiteral("nowhere");
    const QList<Rule> rules = storeRules({
        customRule(RuleAction::DOMAIN, "a.example", "direct"),
        customRule(RuleAction::DOMAIN, "b.example", "Tokyo 01"),
        customRule(RuleAction::DOMAIN, "c.example", "Mine"),
        customRule(RuleAction::DOMAIN, "d.example", "Nobody"),
        customRule(RuleAction::DOMAIN, "e.example", "Proxy"),
        sub,
        missingSub,
    });
    CustomRulesView* page = openRules();
    const QMap<QString, bool> invalidByContent{{"a.example", false}, {"b.example", false},
                                               {"c.example", false}, {"d.example", true},
                                               {"e.example", true},  {"(NETWORK,UDP)", false}};
    ASSERT_TRUE(settle([&] { return page->listView()->rowOf(rules.first().id) != nullptr; }));
    for (const Rule& rule : rules) {
        RuleItem* row = page->listView()->rowOf(rule.id);
        ASSERT_NE(row, nullptr);
        // Both sub-rule rows have the content "(NETWORK,UDP)", so the map can't tell them apart.
        // The one pointing to "nowhere" is singled out by its sub-rule name first.
        const bool expected = rule.subRule == QStringLiteral("nowhere")
                                  ? true
                                  : invalidByContent.value(*rule.content);
        EXPECT_EQ(row->validity().invalid, expected) << rule.content->toStdString();
    }

    // A renamed group takes its rules along, and they stay valid.
    ProxyGroup renamed = group;
    renamed.name = QStringLiteral("Yours");
    ASSERT_TRUE(rootContainer().read(proxyGroupsProvider(profile.id).notifier())->put(renamed));
    qint64 ruleId = 0;
    // The list was taken before the rename, so it still names "Mine" and leads to the id of the
    // rule to watch.
    for (const Rule& rule : rules) {
        if (rule.ruleTarget == QStringLiteral("Mine"))
            ruleId = rule.id;
    }
    // The row is looked up on each poll because the list may replace its rows when the rules
    // change.
    ASSERT_TRUE(settle([&] {
        RuleItem* row = page->listView()->rowOf(ruleId);
        return row && row->rule().ruleTarget == QStringLiteral("Yours");
    }));
    EXPECT_FALSE(page->listView()->rowOf(ruleId)->validity().invalid);
}

// ---- The editor sheet: leaving it ----

// As a bottom sheet (narrow window) and as a side sheet (wide window).
class NestedEditorSheetTest : public CustomOverwriteFixture,
                              public ::testing::WithParamInterface<int> {
public:
    // The base SetUp calls this, so the test parameter becomes the window width before any page
    // exists.
    QSize startSize() const override { return {GetParam(), 760}; }

    Rule stored;
    CustomRulesView* page = nullptr;

    // Each test of this suite starts with the editor already open on a stored rule with the target
    // DIRECT. The check on the sheet type makes sure the two widths really cover both forms: 500
    // gives the bottom sheet, 1000 the side sheet.
    void SetUp() override {
        CustomOverwriteFixture::SetUp();
        ASSERT_TRUE(parsed());
        stored = storeRules({customRule(RuleAction::DOMAIN, "a.example", "DIRECT")}).first();
        page = openRules();
        ASSERT_NE(openEditor(page, stored), nullptr);
        EXPECT_EQ(sheet()->sheetType(),
                  GetParam() < 600 ? SheetType::bottomSheet : SheetType::sideSheet);
    }
    // Picks the target through the picker like a user. The pick also closes the picker, so an
    // outside tap afterwards asks about the changed data and not about the open page.
    void changeTarget(const QString& target) {
        tapSheetRow(QStringLiteral("ruleTargetRow"));
        ASSERT_NE(find<QWidget>(QStringLiteral("RuleTargetSelectedView")), nullptr);
        tapSheetRow(QStringLiteral("pick_") + target);
        ASSERT_EQ(editedRule().ruleTarget, target);
    }
    // Gives the target of the saved rule, not of the draft, with an empty string for a rule that
    // has none.
    QString storedTarget() {
        drain();
        return customList().first().ruleTarget.value_or(QString());
    }
};

// No answer is given here, so if a question came up the sheet would stay and sheetClosed() would
// run into its limit.
TEST_P(NestedEditorSheetTest, UnchangedClosesAtOnce) {
    tapOutsideSheet();
    EXPECT_TRUE(sheetClosed());
}

TEST_P(NestedEditorSheetTest, ChangedAsksAndEachAnswerActs) {
    struct Case {
        const char* name;
        Answer answer;
        bool closed;
        const char* target;
    };
    // The order matters. The first two answers leave DIRECT stored, so picking REJECT is a change
    // again in the next round. Confirming stores REJECT, after which the same pick would change
    // nothing and no question would appear, so that case comes last.
    for (const Case& c : {Case{"dismissed", Answer::dismiss, false, "DIRECT"},
                          Case{"cancel", Answer::cancel, true, "DIRECT"},
                          Case{"confirm", Answer::confirm, true, "REJECT"}}) {
        SCOPED_TRACE(c.name);
        // The first case uses the sheet opened in SetUp, and a dismissed question leaves it open.
        // The sheet is opened again only after a case has closed it.
        if (!sheet())
            ASSERT_NE(openEditor(page, customList().first()), nullptr);
        changeTarget(QStringLiteral("REJECT"));
        tapOutsideSheet();
        ASSERT_TRUE(dialogSays(AppLocalizations().dataChangedSave()));
        answer(c.answer);
        drawFrames(40);
        if (c.closed) {
            EXPECT_TRUE(sheetClosed());
        } else {
            EXPECT_NE(sheet(), nullptr);
            EXPECT_EQ(editedRule().ruleTarget, QStringLiteral("REJECT"));
        }
        EXPECT_EQ(storedTarget(), QString::fromLatin1(c.target));
        if (sheet() && c.answer == Answer::dismiss) {
            // Back to the stored value for the next case: closing discards.
            BuildContextExtension::safeNestedPop(
                find<QWidget>(QStringLiteral("AddOrEditRuleView")));
            ASSERT_TRUE(sheetClosed());
        }
    }
}

TEST_P(NestedEditorSheetTest, APickerOpenAsksBeforeLeavingAndBackClosesOnlyThePicker) {
    tapSheetRow(QStringLiteral("ruleTargetRow"));
    ASSERT_NE(find<QWidget>(QStringLiteral("RuleTargetSelectedView")), nullptr);
    shot(QString::fromLatin1(GetParam() < 600 ? "custom_rule_target_picker_narrow"
                                              : "custom_rule_target_picker_wide"));
    tapOutsideSheet();
    // With a picker open the outside tap asks a different question than with a changed form, and
    // it asks even though nothing was changed.
    ASSERT_TRUE(dialogSays(AppLocalizations().confirmExitWindow()));
    answer(Answer::cancel);
    EXPECT_NE(find<QWidget>(QStringLiteral("RuleTargetSelectedView")), nullptr);

    pressBack();
    EXPECT_EQ(find<QWidget>(QStringLiteral("RuleTargetSelectedView")), nullptr);
    ASSERT_NE(sheet(), nullptr);
    // The sheet's navigator is back at its first page: Escape removed the picker and left the
    // form. The topmost dialog route holding this sheet shows that no question is left on top of
    // it.
    EXPECT_FALSE(sheet()->navigator()->canPop());
    EXPECT_EQ(dialogRoute()->view()->findChild<NestedEditorSheet*>(), sheet());
    EXPECT_EQ(editedRule(), stored);
}

// Unlike a tap outside, the close button drops a changed draft without asking. No dialog is left
// and the stored target stays DIRECT.
TEST_P(NestedEditorSheetTest, TheCloseButtonDiscards) {
    changeTarget(QStringLiteral("REJECT"));
    auto* close = find<QAbstractButton>(QStringLiteral("sheetClose"));
    ASSERT_NE(close, nullptr);
    click(close);
    EXPECT_TRUE(sheetClosed());
    EXPECT_EQ(dialogRoute(), nullptr);
    EXPECT_EQ(storedTarget(), QStringLiteral("DIRECT"));
}

INSTANTIATE_TEST_SUITE_P(Sheets, NestedEditorSheetTest, ::testing::Values(500, 1000),
                         [](const auto& info) {
                             // Test names within a suite must be unique, so this naming works with
                             // one width on each side of 600. A second width below it would be
                             // named "bottom" again.
                             return std::string(info.param < 600 ? "bottom" : "side");
                         });

// ---- The editor: saving ----

class CustomRuleEditorTest : public CustomOverwriteFixture {
public:
    CustomRulesView* page = nullptr;

    void SetUp() override {
        CustomOverwriteFixture::SetUp();
        ASSERT_TRUE(parsed());
        page = openRules();
    }
    // The save button is found by its "check" icon within the form. Buttons of other kinds and
    // hidden ones are skipped, and a missing button fails here instead of as a save without
    // effect.
    void pressSave() {
        auto* form = find<QWidget>(QStringLiteral("AddOrEditRuleView"));
        ASSERT_NE(form, nullptr);
        QAbstractButton* check = nullptr;
        for (auto* button : form->findChildren<QAbstractButton*>()) {
            if (auto* icon = qobject_cast<IconButton*>(button);
                icon && icon->iconName() == QStringLiteral("check") && icon->isVisible())
                check = icon;
        }
        ASSERT_NE(check, nullptr);
        click(check);
        drawFrames(30);
    }
};

// Each refusal has to show its reason as a plain notice, leave the draft exactly as it was and
// store nothing.
TEST_F(CustomRuleEditorTest, RefusedSavesSayWhyAndKeepTheSheet) {
    const AppLocalizations texts;
    struct Case {
        const char* name;
        std::function<void(Rule&)> change;
        QString message;
    };
    // Each case changes just enough of a new DOMAIN rule to meet one refusal. The comma is refused
    // because it separates the fields of a rule line: "DOMAIN,a.example,REJECT,DIRECT" would read
    // as having another target.
    const Case cases[] = {
        {"empty content", [](Rule& r) { r.content = QString(); }, texts.contentNotEmpty()},
        {"sub-rule without one",
         [](Rule& r) {
             r.ruleAction = RuleAction::SUB_RULE;
             // The content is filled in so that the missing sub-rule is what gets reported, and
             // not the empty content.
             r.content = QStringLiteral("(NETWORK,UDP)");
         },
         texts.subRuleNotEmpty()},
        {"rule set without one", [](Rule& r) { r.ruleAction = RuleAction::RULE_SET; },
         texts.proxyProvidersNotEmpty()},
        {"comma in a domain", [](Rule& r) { r.content = QStringLiteral("a.example,REJECT"); },
         texts.invalidRuleContent(QStringLiteral("DOMAIN"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openEditor(page, std::nullopt), nullptr);
        edit(c.change);
        const Rule edited = editedRule();
        pressSave();
        ASSERT_TRUE(dialogSays(c.message));
        EXPECT_EQ(dialogButton(texts.cancel()), nullptr);
        answer(Answer::confirm);
        ASSERT_NE(sheet(), nullptr);
        EXPECT_EQ(editedRule(), edited);
        EXPECT_TRUE(customList().isEmpty());
        // Pops the form without saving, so the next case starts from a new draft.
        BuildContextExtension::safeNestedPop(find<QWidget>(QStringLiteral("AddOrEditRuleView")));
        ASSERT_TRUE(sheetClosed());
    }
}

TEST_F(CustomRuleEditorTest, SavedRulesReachTheBuiltConfiguration) {
    useCustomOverwrite();
    // A quick-filled SUB-RULE rule with a changed target, edited.
    Rule sub = customRule(RuleAction::SUB_RULE, "(NETWORK,UDP)", QString());
    sub.ruleTarget.reset();
    sub.subRule = QStringLiteral("inner");
    const Rule stored = storeRules({sub}).first();
    ASSERT_NE(openEditor(page, stored), nullptr);
    edit([](Rule& r) { r.content = QStringLiteral("(NETWORK,TCP)"); });
    pressSave();
    ASSERT_TRUE(sheetClosed());

    struct Case {
        const char* name;
        std::function<void(Rule&)> change;
    };
    // Fields not set here keep the editor's defaults for a new rule, which are DOMAIN and DIRECT,
    // as the expected lines below show.
    const Case cases[] = {
        {"match",
         [](Rule& r) {
             r.ruleAction = RuleAction::MATCH;
             r.content.reset();
         }},
        {"ip-cidr with src",
         [](Rule& r) {
             r.ruleAction = RuleAction::IP_CIDR;
             r.content = QStringLiteral("10.0.0.0/8");
             r.src = true;
         }},
        {"domain with src",
         [](Rule& r) {
             r.content = QStringLiteral("src.example");
             r.src = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openEditor(page, std::nullopt), nullptr);
        edit(c.change);
        pressSave();
        ASSERT_TRUE(sheetClosed());
    }
    // One edited rule plus three new ones make four. A fifth would mean that the edit was stored
    // as a new rule.
    ASSERT_TRUE(settle([&] { return customList().size() == 4; }));
    QSet<qint64> ids;
    for (const Rule& rule : customList())
        ids.insert(rule.id);
    // Four distinct ids from four rules show that no new rule reused another's id, and none may be
    // stored under -1.
    EXPECT_EQ(ids.size(), 4);
    EXPECT_FALSE(ids.contains(-1));

    const auto config = builtConfig();
    QStringList lines;
    for (const auto& line : config["rules"])
        lines << QString::fromStdString(line.get<std::string>());
    // The newest rule comes first, so the lines run opposite to the order of saving. The src flag
    // is written for IP-CIDR but left out for DOMAIN, and the SUB-RULE line ends in its sub-rule
    // instead of a target.
    EXPECT_EQ(lines, (QStringList{"DOMAIN,src.example,DIRECT", "IP-CIDR,10.0.0.0/8,DIRECT,src",
                                  "MATCH,DIRECT", "SUB-RULE,(NETWORK,TCP),inner"}));
}

// Covers two ways to flip an option, a tap on the whole row for no-resolve and on the switch
// itself for src. Deleting from inside the editor then closes the sheet as well, although the
// draft has unsaved changes.
TEST_F(CustomRuleEditorTest, TheSwitchesAndTheDeleteRowAct) {
    const Rule stored =
        storeRules({customRule(RuleAction::IP_CIDR, "10.0.0.0/8", "DIRECT")}).first();
    ASSERT_NE(openEditor(page, stored), nullptr);
    tapSheetRow(QStringLiteral("noResolveRow"));
    EXPECT_TRUE(editedRule().noResolve);
    auto* srcSwitch = find<MaterialSwitch>(QStringLiteral("srcRowSwitch"));
    ASSERT_NE(srcSwitch, nullptr);
    click(srcSwitch);
    EXPECT_TRUE(editedRule().src);
    tapSheetRow(QStringLiteral("ruleDeleteRow"));
    ASSERT_TRUE(dialogSays(AppLocalizations().deleteTip(AppLocalizations().rule())));
    answer(Answer::confirm);
    ASSERT_TRUE(sheetClosed());
    EXPECT_TRUE(customList().isEmpty());
    EXPECT_EQ(storedCustomRules(), 0);
}

TEST_F(CustomRuleEditorTest, AFailedWriteKeepsTheSheetAndTheEdit) {
    ASSERT_NE(openEditor(page, std::nullopt), nullptr);
    edit([](Rule& r) { r.content = QStringLiteral("kept.example"); });
    // The triggers are set up only now, right before the save, so that opening the editor and
    // editing the draft run undisturbed.
    failRuleWrites();
    pressSave();
    ASSERT_TRUE(settle([&] { return dialogSays(QStringLiteral("disk refused the rule")); }));
    answer(Answer::confirm);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(editedRule().content, QStringLiteral("kept.example"));
    // The rule must be missing from both the provider's list and the table, while the draft in the
    // sheet still holds it for another try.
    EXPECT_TRUE(settle([&] { return customList().isEmpty(); }));
    EXPECT_EQ(storedCustomRules(), 0);
}

TEST_F(CustomRuleEditorTest, TheInfoButtonExplainsAndAnUnparsedProfileOffersNothing) {
    // A target that names nothing: the info button says so, and closing its dialog changes
    // nothing.
    const Rule stored = storeRules({customRule(RuleAction::DOMAIN, "a.example", "Nobody")}).first();
    ASSERT_NE(openEditor(page, stored), nullptr);
    auto* info = find<QAbstractButton>(QStringLiteral("ruleTargetInfo"));
    ASSERT_NE(info, nullptr);
    click(info);
    ASSERT_TRUE(dialogSays(AppLocalizations().invalidPolicy(QStringLiteral("Nobody"))));
    answer(Answer::confirm);
    EXPECT_NE(sheet(), nullptr);
    // Comparing the whole rule shows that explaining the target didn't touch the draft.
    EXPECT_EQ(editedRule(), stored);
    BuildContextExtension::safeNestedPop(find<QWidget>(QStringLiteral("AddOrEditRuleView")));
    ASSERT_TRUE(sheetClosed());

    // A profile the core cannot parse: empty rule-set and sub-rule pickers, proxies invalid,
    // and a rule still saves.
    profile = storeProfile(QStringLiteral("Broken"), QString(),
                           QByteArray("proxy-groups:\n  - {type: select, proxies: []}\n"));
    // The profile was replaced, so the new one's providers need listeners of their own.
    keep(profileCustomRulesProvider(profile.id));
    keep(clashConfigProvider(profile.id));
    drawFrames(40);
    // The rules page that is open belongs to the first profile. It is popped before a page for the
    // new profile is pushed.
    navigator()->maybePop();
    drawFrames(40);
    page = openRules();
    ASSERT_NE(openEditor(page, std::nullopt), nullptr);
    edit([](Rule& r) { r.ruleAction = RuleAction::RULE_SET; });
    tapSheetRow(QStringLiteral("ruleSetRow"));
    EXPECT_NE(find<NullStatus>(), nullptr);
    pressBack();
    edit([](Rule& r) {
        r.ruleAction = RuleAction::DOMAIN;
        r.content = QStringLiteral("b.example");
        // This name exists in kCustomYaml, but the broken profile has no parse and so no proxies.
        // The target therefore counts as invalid and the info button appears, yet the save goes
        // through: an invalid target is pointed out, not refused.
        r.ruleTarget = QStringLiteral("Tokyo 01");
    });
    EXPECT_NE(find<QAbstractButton>(QStringLiteral("ruleTargetInfo")), nullptr);
    pressSave();
    ASSERT_TRUE(sheetClosed());
    EXPECT_TRUE(settle([&] { return customList().size() == 1; }));
}

// ---- The whole path in the real window, with pictures ----

class CustomRulesAcceptanceTest : public CustomOverwriteFixture {
public:
    // Pictures of the page on top while a picker comes in, and once it rests.
    void shootPicker(const QString& row, const QString& name, const QString& tail) {
        auto* form = find<QWidget>(QStringLiteral("AddOrEditRuleView"));
        ASSERT_NE(form, nullptr);
        auto* item = find<DecorationListItem>(row);
        ASSERT_NE(item, nullptr) << row.toStdString();
        auto* surface = item->card()->findChild<QAbstractButton*>();
        QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
        // The first 12 frames have to end while the picker is still moving, and the 40 after them
        // have to outlast the transition. The two pictures depend on these numbers.
        drawFrames(12);
        shot(name + QStringLiteral("_moving_") + tail);
        drawFrames(40);
        shot(name + QStringLiteral("_") + tail);
        // Closes the picker again, so that the form is ready for the next picture.
        pressBack();
    }
};

// Walks the whole path through the profile's menu, the overwrite page, the quick fill, the rules
// list and the editor. Each step waits for the widget that the next one needs.
TEST_F(CustomRulesAcceptanceTest, QuickFillThenEditARuleThroughThePicker) {
    ASSERT_TRUE(parsed());
    ASSERT_TRUE(goTo(PageLabel::profiles));
    ASSERT_TRUE(settle([&] {
        auto* profiles = find<ProfilesView>();
        return profiles && profiles->itemOf(profile.id);
    }));
    // Holds a copy of the entry, so that its callback can be used after the loop, when the list
    // returned by menuItems() may be gone.
    std::optional<PopupMenuItemData> overrideEntry;
    for (const PopupMenuItemData& item : find<ProfilesView>()->itemOf(profile.id)->menuItems()) {
        for (const PopupMenuItemData& sub : item.subItems) {
            if (item.label == AppLocalizations().more() &&
                sub.label == AppLocalizations().override())
                overrideEntry = sub;
        }
    }
    ASSERT_TRUE(overrideEntry.has_value());
    overrideEntry->onPressed();
    OverwriteView* view = nullptr;
    ASSERT_TRUE(settle([&] { return (view = find<OverwriteView>()) != nullptr; }));
    drawFrames(20);
    // The card at index 2 is the custom kind; the wait below for CustomContent depends on it.
    clickCard(view->kindCards().at(2));
    CustomContent* content = nullptr;
    ASSERT_TRUE(settle([&] {
        content = find<CustomContent>();
        return content && content->banner()->isVisible();
    }));
    click(content->quickFillButton());
    answer(Answer::confirm);
    ASSERT_TRUE(settle([&] { return content->rulesCount() == kParsedRules; }));
    clickCard(content->rulesRow()->findChild<CommonCard*>());
    CustomRulesView* page = nullptr;
    ASSERT_TRUE(settle([&] { return (page = find<CustomRulesView>()) != nullptr; }));
    ASSERT_TRUE(settle([&] { return page->listView()->rules().size() == kParsedRules; }));
    drawFrames(20);
    wheel(page->listView(), QPoint(100, 100), -240);

    // A long press on the last row and a drag to the top moves it there.
    const QList<Rule> before = customList();
    RuleItem* last = page->listView()->rowOf(before.last().id);
    ASSERT_NE(last, nullptr);
    QWidget* list = page->listView();
    const QPoint from = last->mapTo(list, last->rect().center());
    // The event is sent to the deepest child under the point, in that child's coordinates. The
    // button then stays down for 40 frames, which is what makes this a long press.
    QTest::mousePress(list->childAt(from), Qt::LeftButton, {},
                      list->childAt(from)->mapFrom(list, from));
    drawFrames(40);
    // Moves up in steps of 12 pixels with frames in between, so the list sees a continuous drag.
    // From y = 120, for example, that is ten moves, the last at y = 12, and the release follows at
    // y = 1.
    for (int y = from.y(); y > 0; y -= 12) {
        // Built by hand so that the left button counts as held during the move. The button
        // argument itself is NoButton, as Qt defines it for move events.
        QMouseEvent move(QEvent::MouseMove,
                         QPointF(list->childAt(from)->mapFrom(list, QPoint(from.x(), y))),
                         QPointF(list->mapToGlobal(QPoint(from.x(), y))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->childAt(from), &move);
        drawFrames(2);
    }
    QTest::mouseRelease(list->childAt(from), Qt::LeftButton, {},
                        list->childAt(from)->mapFrom(list, QPoint(from.x(), 1)));
    drawFrames(40);
    EXPECT_TRUE(settle([&] { return customList().first().id == before.last().id; }, 3000))
        << "the dragged row did not reach the top";

    // Open the first rule, change its target, tap outside, confirm.
    const Rule first = customList().first();
    RuleItem* row = nullptr;
    ASSERT_TRUE(settle([&] { return (row = page->listView()->rowOf(first.id)) != nullptr; }));
    page->_handleAddOrUpdate(first);
    drawFrames(60);
    ASSERT_NE(sheet(), nullptr);
    shot(QStringLiteral("custom_rule_editor_side"));
    tapSheetRow(QStringLiteral("ruleTargetRow"));
    tapSheetRow(QStringLiteral("pick_Osaka 02"));
    tapOutsideSheet();
    ASSERT_TRUE(dialogSays(AppLocalizations().dataChangedSave()));
    answer(Answer::confirm);
    ASSERT_TRUE(sheetClosed());
    // The row is fetched again on each poll, since saving may rebuild it. Its target line must
    // show the new name, so the edit has come all the way back to the list.
    ASSERT_TRUE(settle([&] {
        RuleItem* shown = page->listView()->rowOf(first.id);
        return shown && shown->targetLine() &&
               shown->targetLine()->text() == QStringLiteral("Osaka 02");
    }));
    page->_handleSelected(first.id);
    drawFrames(20);
    shot(QStringLiteral("custom_rules_selecting"));
}

// Takes pictures of the list, the editor and its pickers in both themes and both widths, four
// rounds on the same stored rules. Nothing is saved in a round, so each one starts from the same
// data.
TEST_F(CustomRulesAcceptanceTest, Pictures) {
    ASSERT_TRUE(parsed());
    Rule ruleSet = customRule(RuleAction::RULE_SET, QString(), "REJECT");
    // A RULE-SET rule names its provider in place of content, so the content is made absent.
    ruleSet.content.reset();
    ruleSet.ruleProvider = QStringLiteral("ads");
    // Stored in reverse, so the list holds the IP-CIDR rule at 0, the rule set at 1 and the rule
    // with the unknown target "Nobody" at 2. The indexes used below rely on this.
    storeRules({customRule(RuleAction::DOMAIN_SUFFIX, "example.org", "Nobody"), ruleSet,
                customRule(RuleAction::IP_CIDR, "10.0.0.0/8", "Tokyo 01")});
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        updateSetting(themeSettingProvider, [mode](ThemeProps& p) { p.themeMode = mode; });
        for (const int width : {500, 1000}) {
            resize({width, 760});
            const QString tail =
                QStringLiteral("%1_%2").arg(mode == ThemeMode::dark ? "dark" : "light").arg(width);
            CustomRulesView* page = openRules();
            ASSERT_TRUE(settle([&] { return page->listView()->rules().size() == 3; }));
            page->_handleSelected(customList().first().id);
            drawFrames(20);
            shot(QStringLiteral("custom_rules_selecting_") + tail);
            // Clears the selection so that the page leaves the selecting state before the editor
            // opens.
            page->selection().set({});
            drawFrames(10);
            ASSERT_NE(openEditor(page, customList().at(2)), nullptr);
            shot(QStringLiteral("custom_rule_editor_invalid_") + tail);
            shootPicker(QStringLiteral("ruleTypeRow"), QStringLiteral("custom_rule_type_picker"),
                        tail);
            shootPicker(QStringLiteral("ruleTargetRow"),
                        QStringLiteral("custom_rule_target_picker"), tail);
            BuildContextExtension::safeNestedPop(
                find<QWidget>(QStringLiteral("AddOrEditRuleView")));
            ASSERT_TRUE(sheetClosed());
            ASSERT_NE(openEditor(page, customList().at(1)), nullptr);
            shot(QStringLiteral("custom_rule_editor_rule_set_") + tail);
            shootPicker(QStringLiteral("ruleSetRow"), QStringLiteral("custom_rule_set_picker"),
                        tail);
            // Turns the draft into a SUB-RULE so that the form offers the sub-rule row. The pop
            // below discards this, and the stored rule remains a rule set for the next round.
            edit([](Rule& r) { r.ruleAction = RuleAction::SUB_RULE; });
            shootPicker(QStringLiteral("subRuleRow"), QStringLiteral("custom_sub_rule_picker"),
                        tail);
            BuildContextExtension::safeNestedPop(
                find<QWidget>(QStringLiteral("AddOrEditRuleView")));
            ASSERT_TRUE(sheetClosed());
            navigator()->maybePop();
            // The next round pushes a page of its own, so this one must be gone first, or a search
            // could find the old page.
            ASSERT_TRUE(settle([&] { return find<CustomRulesView>() == nullptr; }));
        }
    }
}

}  // namespace
}  // namespace ostrune::test
