// The overwrite page of a profile, its standard and script contents, the rule rows and the rule
// dialog, and the global added rules page, on the running application with a real database and
// the stand-in core's parse.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include "common/indexing.h"
#include "enum/enum_ext.h"
#include "l10n/app_localizations.h"
#include "models/script.h"
#include "profiles_fixture.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "theme/app_theme.h"
#include "theme/color/app_colors.h"
#include "theme/color/blend.h"
#include "views/editor/editor_page.h"
#include "views/overwrite/edit_global_added_rules.h"
#include "views/overwrite/overwrite_view.h"
#include "views/overwrite/script_content.h"
#include "views/overwrite/standard_content.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/profiles_view.h"
#include "views/rules/add_or_edit_rule_dialog.h"
#include "views/rules/added_rules_view.h"
#include "views/rules/rule_item.h"
#include "views/rules/rule_item_height.h"
#include "views/rules/rule_list_view.h"
#include "views/rules/rule_status_item.h"
#include "widgets/card/common_card.h"
#include "widgets/common/more_action_button.h"
#include "widgets/dialog/common_check_box.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/material/check_box.h"
#include "widgets/material/material_switch.h"
#include "widgets/material/radio_button.h"
#include "widgets/material/text_field.h"
#include "widgets/status/null_status.h"
#include "yaml_reader.h"

namespace ostrune::test {
namespace {

// One proxy, one select group named MyGroup and two rules that both point at it. Several tests
// lean on these names: MyGroup is a target that counts as valid once the profile is parsed, and
// the example.org rule is what the preview must show right after the added rules.
constexpr char kGroupsYaml[] = R"(mixed-port: 7890
proxies:
  - {name: "Tokyo 01", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}
proxy-groups:
  - {name: "MyGroup", type: select, proxies: ["Tokyo 01"]}
rules:
  - DOMAIN-SUFFIX,example.org,MyGroup
  - MATCH,MyGroup
)";

// The target is assigned even when it is an empty string, so the optional holds a value
// afterwards; a rule without a target needs an explicit reset, as the SUB_RULE case does. Id,
// order key and flags stay at the defaults of Rule.
Rule ruleOf(RuleAction action, const QString& content, const QString& target) {
    Rule rule;
    rule.ruleAction = action;
    rule.content = content;
    rule.ruleTarget = target;
    return rule;
}

// Common ground for the tests below: a started application, one stored profile parsed from
// kGroupsYaml, and helpers that write through the notifiers, read back through the providers or by
// SQL, and drive the rule dialog. Tests change state first and then wait with settle, since a
// write shows up in the lists only some time later.
class OverwriteFixture : public ProfilesFixture {
public:
    Profile profile;

    // Listening handles of different value types, held through their common base. They must be
    // released before the base fixture tears the application down, which is why TearDown clears
    // them first instead of leaving it to the member's destructor.
    std::vector<std::unique_ptr<rx::SubscriptionBase>> kept;

    // The order counts: the container exists only after start, and the added rules provider is
    // keyed by the id that storeProfile hands out. A failed start returns here with a fatal
    // failure, and gtest then skips the test body.
    void SetUp() override {
        ProfilesFixture::SetUp();
        ASSERT_TRUE(start());
        profile = storeProfile(QStringLiteral("Home"), QString(), QByteArray(kGroupsYaml));
        keep(globalRulesProvider);
        keep(profileAddedRulesProvider(profile.id));
    }
    void TearDown() override {
        kept.clear();
        ProfilesFixture::TearDown();
    }
    // Lists read by the test stay loaded as a page would keep them.
    template <typename L>
    void keep(const L& listenable) {
        // The value type comes from the listenable itself, so one helper serves the global list
        // and the per-profile lists alike. The callback is empty because the act of listening is
        // what counts; values are read later through the container.
        kept.push_back(std::make_unique<rx::Subscription<typename L::Value>>(
            rootContainer().listen(listenable, [](const typename L::Value&) {})));
    }
    // A card takes presses on its surface.
    void clickCard(QWidget* card) {
        // Takes the first button found beneath the card. The fatal check leaves this void helper
        // and not the calling test, so after a card without a surface the test still goes on with
        // its next line.
        auto* surface = card->findChild<QAbstractButton*>();
        ASSERT_NE(surface, nullptr);
        click(surface);
    }

    // Returns the notifier, the writing side of the list; addedList reads the value of the same
    // provider. A put here is therefore seen there once the provider has delivered it.
    std::shared_ptr<ProfileAddedRules> added(qint64 id) {
        return rootContainer().read(profileAddedRulesProvider(id).notifier());
    }
    std::shared_ptr<GlobalRules> globals() {
        return rootContainer().read(globalRulesProvider.notifier());
    }
    // A list that is still loading or has failed reads as empty, just like a list without rules.
    // Tests therefore wait for an expected size before they index into the result, and an empty
    // answer alone does not prove that nothing is stored.
    QList<Rule> addedList(qint64 id) {
        return rootContainer().read(profileAddedRulesProvider(id)).valueOr(QList<Rule>());
    }
    QList<Rule> globalList() {
        return rootContainer().read(globalRulesProvider).valueOr(QList<Rule>());
    }
    // Drains pending work before the query so that writes already started are counted. The answer
    // is the first column of the first row, or -1 when there is no row, which cannot be mistaken
    // for a COUNT of zero.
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
    // The order key of each link of the profile's added rules, by rule id.
    QMap<qint64, QString> linkKeys(qint64 profileId) {
        // Reads the stored links directly, because the providers show the resulting order but not
        // which link rows were rewritten. The query filters by profile alone, not by scene, so a
        // test that also switches global rules off would have to expect those links here too.
        drain();
        const auto rows = runTask(
            db().customSelect<std::pair<qint64, QString>>(
                    QStringLiteral("SELECT rule_id, \"order\" FROM profile_rule_mapping WHERE "
                                   "profile_id = %1")
                        .arg(profileId)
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

    // Opens the rule dialog through the button and fills it; the dialog stays open.
    AddOrEditRuleDialog* fillDialog(QAbstractButton* opener, int typeIndex, const QString& content,
                                    const QString& target) {
        click(opener);
        // The qualification with this is needed: the local variable has the same name as the
        // fixture's member template and would hide it. A null result means that no rule dialog
        // opened, and callers get the null back.
        AddOrEditRuleDialog* dialog = this->dialog<AddOrEditRuleDialog>();
        if (!dialog)
            return nullptr;
        // A negative index skips the type choice and keeps the type the dialog starts with, which
        // is DOMAIN for a new rule. Otherwise the index is a position in the list of addable
        // actions, as typeIndexOf computes it.
        if (typeIndex >= 0) {
            click(dialog->typeButton());
            choose<RuleAction>(typeIndex);
            // Looked up again once the type choice has closed, so the fields below are taken from
            // the rule dialog that is now on top.
            dialog = this->dialog<AddOrEditRuleDialog>();
        }
        retype(dialog->contentField(), content);
        retype(dialog->targetField(), target);
        return dialog;
    }
    // The position of the action among the types the dialog offers. indexOf gives -1 for an action
    // that is not offered, and fillDialog reads -1 as keeping the current type, so a wrong action
    // would not fail at this point.
    static int typeIndexOf(RuleAction action) {
        return static_cast<int>(addedRuleActions().indexOf(action));
    }
    // Searches the running application for the list, so it yields null while no page with a rule
    // list is open. Waiting conditions have to test for that before using it.
    RuleListView* ruleList() const { return find<RuleListView>(); }
    QAbstractButton* button(const char* name) const {
        return find<QAbstractButton>(QString::fromLatin1(name));
    }
};

// ---- Ids of new rules ----

class NewRuleIdTest : public OverwriteFixture {};

// Four rules are put one right after another, without waiting in between, into two profile lists
// and the global list. Ids that were handed out per list or repeated within a moment would
// collide, and one rule would overwrite another's row or link.
TEST_F(NewRuleIdTest, NewRulesNeverShareARowOrALink) {
    const Profile other = storeProfile(QStringLiteral("Other"));
    keep(profileAddedRulesProvider(other.id));
    auto list = added(profile.id);
    list->put(ruleOf(RuleAction::DOMAIN, QStringLiteral("a.example"), QStringLiteral("DIRECT")));
    list->put(ruleOf(RuleAction::DOMAIN, QStringLiteral("b.example"), QStringLiteral("REJECT")));
    globals()->put(
        ruleOf(RuleAction::DOMAIN, QStringLiteral("g.example"), QStringLiteral("DIRECT")));
    added(other.id)->put(
        ruleOf(RuleAction::DOMAIN, QStringLiteral("o.example"), QStringLiteral("DIRECT")));
    // Waits for the first profile alone. The other two lists are covered by the SQL counts below,
    // since scalar drains before it queries.
    ASSERT_TRUE(settle([&] { return addedList(profile.id).size() == 2; }));
    EXPECT_NE(addedList(profile.id).at(0).id, addedList(profile.id).at(1).id);
    EXPECT_GT(addedList(profile.id).at(0).id, 0);

    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM rules")), 4);
    // The global rule has a link row as well, so four rules give four distinct rule ids. Two rules
    // sharing an id would bring this down to three.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(DISTINCT rule_id) FROM profile_rule_mapping")),
              4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM rules WHERE content = 'g.example'")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM rules WHERE content = 'o.example'")), 1);
    EXPECT_TRUE(settle([&] { return globalList().size() == 1; }));
}

// ---- The profile's parse follows its file ----

class ClashConfigRefreshTest : public OverwriteFixture {};

// Listens to the parsed profile, rewrites its file under the same path and then moves the update
// date on. The path and the id do not change, so the date is the signal that must lead to a second
// parse.
TEST_F(ClashConfigRefreshTest, ANewFileDateParsesTheProfileAgain) {
    std::optional<ClashConfig> seen;
    auto subscription = rootContainer().listen(
        clashConfigProvider(profile.id),
        [&](const rx::AsyncValue<ClashConfig>& value) {
            // Loading and error states carry no value here and leave the last configuration in
            // place, so seen changes only when a finished parse arrives.
            if (const ClashConfig* config = value.valueOrNull())
                seen = *config;
        },
        rx::Fire::immediately);
    ASSERT_TRUE(settle([&] { return seen && seen->proxyTypeMap.contains("MyGroup"); }));
    // The number of parses so far. The later comparison shows that the core was asked again, not
    // merely that the listener was told something.
    const qsizetype asked = coreFiles.journalMethods().count(QStringLiteral("getConfig"));

    // The copy has MyGroup replaced wherever it occurs: in the group's own name and in both rule
    // targets. The renamed file thus stays consistent, with no rule pointing at a group that is
    // gone.
    QByteArray renamed = kGroupsYaml;
    renamed.replace("MyGroup", "Fresh");
    QFile file(profilePath(profile.id));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(renamed);
    // Closing writes out the buffered bytes before the date changes. If the date came first, the
    // new parse could still read the old or a truncated file.
    file.close();
    // The update works on a copy of the stored profile and changes nothing but the date. The date
    // is dereferenced, so the stored profile must already have one.
    profilesNotifier()->updateProfile(profile.id, [](const Profile& p) {
        Profile next = p;
        next.lastUpdateDate = p.lastUpdateDate->addSecs(60);
        return next;
    });
    EXPECT_TRUE(settle([&] { return seen && seen->proxyTypeMap.contains("Fresh"); }));
    EXPECT_GT(coreFiles.journalMethods().count(QStringLiteral("getConfig")), asked);
    EXPECT_FALSE(seen->proxyTypeMap.contains("MyGroup"));
}

// ---- Rule rows ----

class RuleItemTest : public OverwriteFixture {};

// Whether a picture holds a pixel near the colour (antialiased text reaches it in its stems).
bool holdsColour(const QImage& image, QColor colour) {
    // Near means that the absolute differences of red, green and blue add up to less than 40;
    // alpha plays no part. A pixel off by 13 in each channel sums to 39 and counts, while 14, 13
    // and 13 sum to 40 and do not.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                40)
                return true;
        }
    }
    return false;
}

// Puts one row per case on a bare page and compares verdict, info button and painted colour. The
// outcome depends on three inputs together: the target's name, whether MATCH is allowed as a
// target, and whether a check that knows the profile's names is supplied.
TEST_F(RuleItemTest, TargetsAreJudgedAndColouredByListKind) {
    auto* page = push(new QWidget);
    auto* column = new QVBoxLayout(page);
    const ColorRoles roles = AppTheme::of(page).colorScheme.roles;
    // Expected green and orange go through the same harmonizing with the theme's primary colour as
    // in the application; the raw constants would not match the painted text closely enough to
    // rely on.
    const QColor green = QColor::fromRgba(harmonize(AppColors::green, roles.primary));
    const QColor orange = QColor::fromRgba(harmonize(AppColors::orange, roles.primary));
    const QColor tertiary = QColor::fromRgba(roles.tertiary);
    const QColor error = QColor::fromRgba(roles.error);
    // Returns true for an invalid rule, not for a valid one. It plays the part of a profile whose
    // one known name is MyGroup.
    const auto profileCheck = [](const Rule& rule) {
        return rule.ruleTarget != QStringLiteral("MyGroup");
    };
    // This rule names a sub rule in place of a target. The reset matters because ruleOf leaves an
    // empty string in the optional, which is not the same as having no target.
    Rule subRule = ruleOf(RuleAction::SUB_RULE, QStringLiteral("(NETWORK,TCP)"), QString());
    subRule.ruleTarget.reset();
    subRule.subRule = QStringLiteral("sub");
    struct Case {
        Rule rule;
        bool allowMatch;
        // Left empty, the function stands for a list that knows no profile, as on the global page.
        // MyGroup is then an error, although the same name passes with profileCheck.
        std::function<bool(const Rule&)> check;
        bool invalid;
        QColor colour;
    };
    // The order is part of the test: index 7 is MyGroup without a check and the last entry is the
    // sub rule, and both are opened by position at the end. The lower-case entries show that
    // built-in names are recognised regardless of case.
    const Case cases[] = {
        {ruleOf(RuleAction::DOMAIN, "a", "DIRECT"), true, {}, false, green},
        {ruleOf(RuleAction::DOMAIN, "a", "direct"), false, profileCheck, false, green},
        {ruleOf(RuleAction::DOMAIN, "a", "reject"), true, {}, false, orange},
        {ruleOf(RuleAction::DOMAIN, "a", "MATCH"), true, {}, false, tertiary},
        {ruleOf(RuleAction::DOMAIN, "a", "match"), true, {}, false, tertiary},
        // The custom list: MATCH is a name like any other.
        {ruleOf(RuleAction::DOMAIN, "a", "MATCH"), false, profileCheck, true, error},
        // A group of the profile: valid only where the profile's names are known.
        {ruleOf(RuleAction::DOMAIN, "a", "MyGroup"), true, profileCheck, false, tertiary},
        {ruleOf(RuleAction::DOMAIN, "a", "MyGroup"), true, {}, true, error},
        {ruleOf(RuleAction::DOMAIN, "a", "Nowhere"), true, profileCheck, true, error},
        {subRule, true, {}, true, error},
    };
    QList<RuleItem*> rows;
    for (const Case& c : cases) {
        auto* row = new RuleItem(RuleItemProps{
            .rule = c.rule, .allowMatchTarget = c.allowMatch, .onCheckInvalid = c.check});
        // On a bare page no list gives the row its height, so it is set here to the height the
        // rule list would use. Adding the row to the layout makes the page its parent, which then
        // owns it.
        row->setFixedHeight(ruleItemHeight());
        column->addWidget(row);
        rows << row;
    }
    // Layout and painting must have happened before widths are compared and pixels are grabbed.
    drawFrames(10);
    for (int i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        RuleItem* row = rows.at(i);
        // Adds the rule's text to any failure message in this loop, which would otherwise not tell
        // which case failed.
        SCOPED_TRACE(RuleExt::rawValue(c.rule).toStdString());
        EXPECT_EQ(row->validity().invalid, c.invalid);
        EXPECT_EQ(row->item()->item()->hasDivider() && c.invalid, false);
        EXPECT_EQ(row->infoButton() != nullptr, c.invalid);
        ASSERT_NE(row->targetLine(), nullptr);
        // A short target is shown whole.
        EXPECT_FALSE(row->targetLine()->isCut())
            << row->targetLine()->width() << " " << row->targetLine()->sizeHint().width() << " "
            << row->targetLine()->minimumWidth();
        // Grabs the target line by itself, so an error colour used elsewhere in the row, such as
        // on the info button, cannot satisfy or spoil the colour checks.
        const QImage target = row->targetLine()->grab().toImage();
        EXPECT_TRUE(holdsColour(target, c.colour));
        if (!c.invalid)
            EXPECT_FALSE(holdsColour(target, error));
    }
    // The info button names what is missing.
    click(rows.at(7)->infoButton());
    EXPECT_TRUE(dialogSays(QStringLiteral("MyGroup is an invalid policy")));
    answer(Answer::cancel);
    click(rows.last()->infoButton());
    EXPECT_TRUE(dialogSays(QStringLiteral("sub is an invalid SUB_RULE")));
    answer(Answer::cancel);
}

TEST_F(RuleItemTest, RowHeightFollowsTheTextScale) {
    globals()->put(
        ruleOf(RuleAction::DOMAIN, QStringLiteral("a.example"), QStringLiteral("DIRECT")));
    auto* view = push(new AddedRulesView);
    ASSERT_TRUE(settle([&] { return view->listView()->rules().size() == 1; }));
    drawFrames(10);
    // Remembered before the scale changes. The heights are compared by more than 8 pixels
    // afterwards, so a difference from mere rounding would not pass as following the scale.
    const int before = view->listView()->list()->rowHeight();
    EXPECT_EQ(before, ruleItemHeight());
    updateSetting(themeSettingProvider, [](ThemeProps& p) { p.textScale = {true, 1.4}; });
    drawFrames(20);
    const int after = ruleItemHeight();
    EXPECT_GT(after, before + 8);
    EXPECT_TRUE(settle([&] { return view->listView()->list()->rowHeight() == after; }));
    // rowOf gives null for a rule whose row is not built, so the row is checked first. The last
    // comparison then shows that the existing widget was resized too and not just the list's own
    // figure.
    ASSERT_NE(view->listView()->rowOf(globalList().first().id), nullptr);
    EXPECT_EQ(view->listView()->rowOf(globalList().first().id)->height(), after);
}

// The row reports the wanted value and leaves it to its owner to deliver a new one. Nobody does so
// here, so the row still stands at true after the first tap, and the second tap asks for false
// again: two calls, both false.
TEST_F(RuleItemTest, StatusRowFlipsOnATapAnywhere) {
    auto* page = push(new QWidget);
    auto* column = new QVBoxLayout(page);
    std::vector<bool> calls;
    auto* row = new RuleStatusItem(ruleOf(RuleAction::DOMAIN, "a.example", "DIRECT"), true,
                                   [&](bool value) { calls.push_back(value); });
    column->addWidget(row);
    column->addStretch(1);
    drawFrames(10);
    EXPECT_EQ(row->title()->text(), QStringLiteral("DOMAIN,a.example,DIRECT"));
    EXPECT_TRUE(row->toggle()->isChecked());
    click(row->item()->tile());
    click(row->toggle());
    EXPECT_EQ(calls, (std::vector<bool>{false, false}));
}

// ---- The rule dialog ----

class AddOrEditRuleDialogTest : public OverwriteFixture {
public:
    // Two levels tell three outcomes apart. The outer one empty means the dialog is still open,
    // the inner one empty means it was dismissed, and both filled means a rule was submitted.
    std::optional<std::optional<Rule>> result;

    AddOrEditRuleDialog* open(std::optional<Rule> rule) {
        // The lambda captures nothing because its closure object is gone after this statement
        // while the coroutine is still waiting. Parameters are kept in the coroutine's own frame,
        // so the rule and the pointer stay usable; the pointer leads to a fixture member, which
        // outlives the dialog.
        detach(
            [](std::optional<Rule> rule, std::optional<std::optional<Rule>>* out) -> QCoro::Task<> {
                auto shown = AddOrEditRuleDialog::show(std::move(rule));
                *out = co_await std::move(shown);
            }(std::move(rule), &result),
            QStringLiteral("test dialog"));
        drawFrames(30);
        return dialog<AddOrEditRuleDialog>();
    }
};

TEST_F(AddOrEditRuleDialogTest, NewRuleStartsAtDomainToDirectAndChecksOnSubmit) {
    AddOrEditRuleDialog* dialog = open(std::nullopt);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->typeButton()->text(), QStringLiteral("DOMAIN"));
    EXPECT_EQ(dialog->targetField()->text(), QStringLiteral("DIRECT"));
    EXPECT_TRUE(dialog->contentField()->text().isEmpty());
    EXPECT_EQ(dialog->sourceIpChip(), nullptr);

    struct Case {
        const char* content;
        const char* target;
        const char* contentError;
        const char* targetError;
    };
    // Runs on one open dialog, so a case also checks that the message of the one before is
    // withdrawn. After the comma in the content was refused, for example, the third case expects
    // no content error, just the one for the empty target.
    const Case refused[] = {
        {"", "DIRECT", "Content cannot be empty", ""},
        {"a.com,b", "DIRECT", "Content is not valid for DOMAIN", ""},
        {"a.com", "", "", "Rule target cannot be empty"},
        {"a.com", "A,B", "", "A,B is an invalid policy"},
    };
    for (const Case& c : refused) {
        retype(dialog->contentField(), QString::fromUtf8(c.content));
        retype(dialog->targetField(), QString::fromUtf8(c.target));
        click(dialog->confirmButton());
        // The same pointer means the dialog was neither closed nor replaced by the refused submit.
        // It has to hold before the error texts are read through that pointer.
        ASSERT_EQ(this->dialog<AddOrEditRuleDialog>(), dialog) << c.content << " " << c.target;
        EXPECT_EQ(dialog->contentField()->errorText(), QString::fromUtf8(c.contentError));
        EXPECT_EQ(dialog->targetField()->errorText(), QString::fromUtf8(c.targetError));
    }
    EXPECT_FALSE(result.has_value());

    // Enter in the content submits.
    retype(dialog->contentField(), QStringLiteral("example.com"));
    // The dialog checks the form of a target and not whether such a group exists: A,B is refused
    // for its comma, while MyGroup passes although no profile was handed to the dialog. Whether
    // the name is known is judged by the rows later.
    retype(dialog->targetField(), QStringLiteral("MyGroup"));
    QTest::keyClick(dialog->contentField()->editor(), Qt::Key_Return);
    drawFrames(30);
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    const Rule rule = **result;
    // A new rule leaves the dialog without identity or place: the id is still -1 and there is no
    // order key. Both come about when the rule is put into a list.
    EXPECT_EQ(rule.id, -1);
    EXPECT_EQ(RuleExt::rawValue(rule), QStringLiteral("DOMAIN,example.com,MyGroup"));
    EXPECT_FALSE(rule.order.has_value());
}

// Editing carries over what the form does not show. GEOIP has a chip for the source flag and
// DOMAIN has none, so changing the type hides the chip, yet the flag set beforehand must still be
// in the result, along with id 42 and order key a1.
TEST_F(AddOrEditRuleDialogTest, FlagsStayWhenTheChipsHideAndAnEditKeepsIdAndOrder) {
    Rule stored = ruleOf(RuleAction::GEOIP, QStringLiteral("CN"), QStringLiteral("DIRECT"));
    stored.id = 42;
    stored.order = QStringLiteral("a1");
    AddOrEditRuleDialog* dialog = open(stored);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->frame()->titleLabel()->text(), AppLocalizations().editRule());
    ASSERT_NE(dialog->sourceIpChip(), nullptr);
    // Sets the source flag through the chip while the type still offers it. Once DOMAIN is chosen,
    // the flag can no longer be reached this way.
    clickCard(dialog->sourceIpChip());
    EXPECT_TRUE(dialog->src());
    EXPECT_TRUE(dialog->sourceIpChip()->isSelected());

    // A dismissed type choice keeps the type.
    click(dialog->typeButton());
    tapBarrier();
    EXPECT_EQ(dialog->ruleAction(), RuleAction::GEOIP);

    click(dialog->typeButton());
    choose<RuleAction>(typeIndexOf(RuleAction::DOMAIN));
    EXPECT_EQ(dialog->ruleAction(), RuleAction::DOMAIN);
    EXPECT_EQ(dialog->sourceIpChip(), nullptr);
    retype(dialog->contentField(), QStringLiteral("a.example"));
    click(dialog->confirmButton());
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    const Rule& rule = **result;
    EXPECT_EQ(rule.id, 42);
    EXPECT_EQ(rule.order, QStringLiteral("a1"));
    EXPECT_TRUE(rule.src);
    EXPECT_FALSE(rule.ruleProvider.has_value());
    EXPECT_FALSE(rule.subRule.has_value());
}

// The content is filled in first, so the empty result comes from the dismissal and not from an
// empty form. The outer optional must be set, which shows that the waiting coroutine was resumed.
TEST_F(AddOrEditRuleDialogTest, ATapOutsideReturnsNothing) {
    ASSERT_NE(open(std::nullopt), nullptr);
    retype(dialog<AddOrEditRuleDialog>()->contentField(), QStringLiteral("a.example"));
    tapBarrier();
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
}

// ---- The rule list ----

class RuleListViewTest : public OverwriteFixture {
public:
    RuleListView* view = nullptr;

    // Ids follow the index, so row 102 holds id 1102 as long as the list is unchanged. The targets
    // run REJECT, DIRECT, Nowhere2, DIRECT, REJECT, Nowhere5 for indexes 0 to 5, which puts an
    // invalid row after every two valid ones.
    static QList<Rule> numberedRules(int count) {
        QList<Rule> rules;
        rules.reserve(count);
        for (int i = 0; i < count; ++i) {
            // Every third target names nothing: re-used rows swap between valid and invalid.
            const QString target = i % 3 == 2 ? QStringLiteral("Nowhere%1").arg(i)
                                   : i % 2    ? QStringLiteral("DIRECT")
                                              : QStringLiteral("REJECT");
            Rule rule =
                ruleOf(RuleAction::DOMAIN_SUFFIX, QStringLiteral("host%1.example").arg(i), target);
            rule.id = 1000 + i;
            rules << rule;
        }
        return rules;
    }
    // The list gets MATCH as an allowed target but no check for names, so built-in targets pass
    // and the Nowhere ones are invalid. expectRowsShowTheirRules computes its verdict with the
    // same two settings, and both places must change together.
    void open(const QList<Rule>& rules) {
        view = push(new RuleListView(RuleListProps{.allowMatchTarget = true}));
        view->setRules(rules);
        drawFrames(5);
    }
    ReorderableList* list() const { return view->list(); }
    QScrollBar* bar() const { return list()->verticalScrollBar(); }
    // Whole rows that fit, plus one for the row cut by the edge. A viewport of 600 pixels with
    // rows of 50 gives 12 + 1 = 13.
    int rowsInView() const { return list()->viewport()->height() / list()->rowHeight() + 1; }
    // Every row in view is built, placed at its row and shows the rule of that row.
    void expectRowsShowTheirRules() {
        // The row at the top edge of the viewport, clamped to 0 for the case that the edge lies
        // above the first row. The loop's end is clamped to the row count in the same way, so
        // short lists and the end of a long one work too.
        const int first = std::max(0, list()->rowAt(QPoint(list()->viewport()->width() / 2, 0)));
        for (int row = first; row < std::min(first + rowsInView(), list()->rowCount()); ++row) {
            auto* item = qobject_cast<RuleItem*>(list()->rowWidget(row));
            ASSERT_NE(item, nullptr) << "row " << row;
            const Rule& rule = view->rules().at(row);
            EXPECT_TRUE(item->isVisible()) << "row " << row;
            EXPECT_EQ(item->geometry(), list()->rowRect(row)) << "row " << row;
            EXPECT_EQ(item->rule().id, rule.id) << "row " << row;
            EXPECT_EQ(item->contentLine()->text(), rule.content.value_or(QString()))
                << "row " << row;
            ASSERT_NE(item->targetLine(), nullptr) << "row " << row;
            EXPECT_EQ(item->targetLine()->text(), rule.ruleTarget.value_or(QString()))
                << "row " << row;
            // Worked out afresh from the rule rather than read from the row, so a re-used widget
            // that kept the verdict or the info button of its former rule is caught.
            const bool invalid = RuleItem::_checkInvalid(rule, true, {}).invalid;
            EXPECT_EQ(item->validity().invalid, invalid) << "row " << row;
            EXPECT_EQ(item->infoButton() != nullptr, invalid) << "row " << row;
            EXPECT_EQ(item->item()->item()->card()->isSelected(),
                      view->selection().contains(rule.id))
                << "row " << row;
        }
    }
};

TEST_F(RuleListViewTest, ALongListBuildsOnlyTheRowsInView) {
    open(numberedRules(20000));
    ASSERT_EQ(list()->rowCount(), 20000);
    // Three rows of allowance beyond those in view. With 20000 rules, a list that built its rows
    // up front would miss this bound by far.
    const int limit = rowsInView() + 3;
    EXPECT_LE(list()->builtRowCount(), limit);
    EXPECT_LE(view->findChildren<RuleItem*>().size(), limit);
    expectRowsShowTheirRules();
    // Page after page, and a jump far down: the rows leaving are shown again as the rows
    // coming in, never more than about two views' worth.
    for (int page = 0; page < 5; ++page) {
        // Moves by a page step, so most rows leave and others come in. The checks after it compare
        // widget, position and text, which would differ if a widget were shown again without
        // taking on its new rule.
        bar()->setValue(bar()->value() + bar()->pageStep());
        drawFrames(1);
        expectRowsShowTheirRules();
    }
    bar()->setValue(bar()->maximum() / 2);
    drawFrames(2);
    expectRowsShowTheirRules();
    shot(QStringLiteral("rule_list_reused_rows"));
    EXPECT_LE(list()->builtRowCount(), limit);
    // Counts all row widgets beneath the view, including ones not in use at the moment, hence the
    // wider bound than for the built rows just before.
    EXPECT_LE(view->findChildren<RuleItem*>().size(), 2 * limit);
}

// Delivers a changed list to a view scrolled to row 100 and expects it to be matched by id. Scroll
// position and selection must stay, and the row widget of a rule still in view must be the very
// same object after the change.
TEST_F(RuleListViewTest, ARedeliveryAppliesInsertsRemovalsAndMovesById) {
    const QList<Rule> base = numberedRules(300);
    // Applies one change to a fresh copy of the base list, so the cases do not build on each
    // other. None of the changes touches the rules at 102 and 105, which the test follows by id.
    const auto with = [&](const std::function<void(QList<Rule>&)>& change) {
        QList<Rule> rules = base;
        change(rules);
        return rules;
    };
    Rule fresh = ruleOf(RuleAction::DOMAIN, QStringLiteral("fresh.example"), "DIRECT");
    fresh.id = 99999;
    struct Case {
        const char* name;
        QList<Rule> rules;
    };
    const Case cases[] = {
        {"removed above the view", with([](QList<Rule>& r) { r.removeAt(5); })},
        {"inserted above the view", with([&](QList<Rule>& r) { r.insert(0, fresh); })},
        {"removed in view", with([](QList<Rule>& r) { r.removeAt(103); })},
        {"inserted in view", with([&](QList<Rule>& r) { r.insert(104, fresh); })},
        {"moved down in view", with([](QList<Rule>& r) { r.move(101, 106); })},
        {"moved up from below the view", with([](QList<Rule>& r) { r.move(280, 102); })},
        {"changed in view",
         with([](QList<Rule>& r) { r[104].content = QStringLiteral("changed.example"); })},
    };
    open(base);
    // Ids are taken from the base list because positions shift. The rule from row 105 ends up at
    // 104 after a removal above it or the move from 101 to 106, and at 106 after an insertion
    // above it or the move from 280 to 102.
    const qint64 selected = base.at(102).id;
    const qint64 steady = base.at(105).id;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings list, selection and scroll position back to the same start for each case. The
        // base list must be set first, since the scroll range depends on the row count.
        view->setRules(base);
        view->setSelection({selected});
        // Top padding plus a hundred row heights puts row 100 at the top edge, so indexes 101 to
        // 106 used by the cases lie in the view.
        bar()->setValue(list()->padding().top() + 100 * list()->rowHeight());
        drawFrames(2);
        const int scroll = bar()->value();
        RuleItem* before = view->rowOf(steady);
        ASSERT_NE(before, nullptr);

        view->setRules(c.rules);
        drawFrames(2);
        // The scroll value is measured in pixels and stays put even when a rule above the view
        // comes or goes; what changes is the rule at the top. With index 5 removed, for instance,
        // row 100 shows the rule that was at 101.
        EXPECT_EQ(bar()->value(), scroll);
        EXPECT_EQ(view->selection(), QSet<qint64>{selected});
        expectRowsShowTheirRules();
        // A rule that stayed in view keeps its row.
        EXPECT_EQ(view->rowOf(steady), before);
    }
}

// Two drags on one list. In the first a rule arrives above the dragged one, in the second the
// dragged rule itself is removed; the list has to follow the rule's identity and not the row
// number where the drag began.
TEST_F(RuleListViewTest, ADragInProgressFollowsItsRuleThroughARedelivery) {
    const QList<Rule> base = numberedRules(8);
    open(base);
    QSignalSpy reordered(list(), &ReorderableList::reordered);
    // Presses and holds without releasing, and the frames drawn afterwards give the list time to
    // begin the drag. A caller has to send the release itself.
    const auto lift = [&](int row) {
        QWidget* tile = view->rowOf(view->rules().at(row).id)->item()->item()->tile();
        QTest::mousePress(tile, Qt::LeftButton, {}, tile->rect().center());
        drawFrames(40);
    };
    const auto centreOf = [&](int row) { return list()->rowRect(row).center(); };

    lift(2);
    ASSERT_EQ(list()->dragRow(), 2);
    QList<Rule> rules = base;
    Rule fresh = ruleOf(RuleAction::DOMAIN, QStringLiteral("fresh.example"), "DIRECT");
    fresh.id = 99999;
    rules.insert(0, fresh);
    view->setRules(rules);
    drawFrames(2);
    // The new rule went in at index 0, so the dragged rule moved from row 2 to row 3, and the drag
    // with it.
    EXPECT_EQ(list()->dragRow(), 3);
    ASSERT_NE(list()->proxy(), nullptr);
    QTest::mouseMove(list()->viewport(), centreOf(6));
    drawFrames(20);
    QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, centreOf(6));
    ASSERT_EQ(reordered.count(), 1);
    // The target counts positions before the dragged row is taken out. Moving row 3 down onto row
    // 6 places it after that row, which is insertion position 7.
    EXPECT_EQ(reordered.at(0).at(0).toInt(), 3);
    EXPECT_EQ(reordered.at(0).at(1).toInt(), 7);

    // The dragged rule gone: the drag ends without a drop.
    lift(1);
    ASSERT_EQ(list()->dragRow(), 1);
    // Index 1 is the rule being dragged: the fresh rule sits at 0, and the drop above concerned
    // rows from 3 on. The drag must end with this delivery, before the button is released.
    rules.removeAt(1);
    view->setRules(rules);
    drawFrames(2);
    EXPECT_EQ(list()->dragRow(), -1);
    EXPECT_EQ(list()->proxy(), nullptr);
    // The release arrives after the drag has ended. It must not be taken for a drop, so the signal
    // count stays at the one from the first drag.
    QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, centreOf(4));
    EXPECT_EQ(reordered.count(), 1);
    expectRowsShowTheirRules();
}

// ---- The standard overwrite ----

class StandardContentTest : public OverwriteFixture {
public:
    OverwriteView* view = nullptr;

    // The stored profile has not been given a kind by the test, and the standard content is the
    // one expected for it. The helpers of this class rely on that, since content() yields null for
    // another kind.
    void openPage() {
        view = push(new OverwriteView(profile.id));
        ASSERT_TRUE(view);
        ASSERT_TRUE(qobject_cast<StandardContent*>(view->content()));
    }
    StandardContent* content() const { return qobject_cast<StandardContent*>(view->content()); }
    void addThroughDialog(const QString& content, const QString& target) {
        // Chooses DOMAIN_SUFFIX by its position in the dialog's type list, so the type choice is
        // exercised along with the two fields.
        AddOrEditRuleDialog* dialog =
            fillDialog(button("rulesAdd"), typeIndexOf(RuleAction::DOMAIN_SUFFIX), content, target);
        ASSERT_NE(dialog, nullptr);
        click(dialog->confirmButton());
        const qsizetype before = addedList(profile.id).size();
        (void)before;
        drawFrames(10);
    }
    // The contents in list order, from the top, which lets a test compare a whole order with one
    // literal.
    QStringList contents() {
        QStringList out;
        for (const Rule& rule : addedList(profile.id))
            out << rule.content.value_or(QString());
        return out;
    }
};

TEST_F(StandardContentTest, AddEditReorderAndDeleteOnTheDatabase) {
    openPage();
    addThroughDialog(QStringLiteral("one.example"), QStringLiteral("DIRECT"));
    addThroughDialog(QStringLiteral("two.example"), QStringLiteral("MyGroup"));
    addThroughDialog(QStringLiteral("three.example"), QStringLiteral("REJECT"));
    ASSERT_TRUE(settle([&] { return contents().size() == 3; }));
    // New rules go on top.
    EXPECT_EQ(contents(), (QStringList{"three.example", "two.example", "one.example"}));
    // A group of the profile is a valid target here.
    ASSERT_TRUE(settle([&] {
        // Waits for two things that arrive separately: the row widget for the rule, and the
        // profile's parse that makes MyGroup a known name. Until the parse is there, the row may
        // exist and still call the target invalid.
        RuleItem* row = content()->listView()->rowOf(addedList(profile.id).at(1).id);
        return row && !row->validity().invalid;
    }));

    // Edit: same id and order key, in place.
    const Rule second = addedList(profile.id).at(1);
    click(content()->listView()->rowOf(second.id)->item()->item()->tile());
    auto* dialog = this->dialog<AddOrEditRuleDialog>();
    ASSERT_NE(dialog, nullptr);
    retype(dialog->contentField(), QStringLiteral("deux.example"));
    click(dialog->confirmButton());
    ASSERT_TRUE(settle([&] { return contents().at(1) == QStringLiteral("deux.example"); }));
    EXPECT_EQ(addedList(profile.id).at(1).id, second.id);
    EXPECT_EQ(addedList(profile.id).at(1).order, second.order);

    // Reorder: only the moved rule's link takes a new key.
    const QMap<qint64, QString> keysBefore = linkKeys(profile.id);
    const qint64 moved = addedList(profile.id).at(0).id;
    // Emits the list's signal directly, as a drop would. Three is the position after the last of
    // three rules, so the first one moves to the end.
    content()->listView()->list()->reordered(0, 3);
    ASSERT_TRUE(settle([&] { return addedList(profile.id).last().id == moved; }));
    const QMap<qint64, QString> keysAfter = linkKeys(profile.id);
    for (auto it = keysBefore.begin(); it != keysBefore.end(); ++it) {
        // A key that sorts after the others is enough to move a rule, so the other links keep
        // theirs. Renumbering the list would give the same visible order and still fail here.
        if (it.key() == moved)
            EXPECT_NE(keysAfter.value(it.key()), it.value());
        else
            EXPECT_EQ(keysAfter.value(it.key()), it.value());
    }

    // Select all twice: everything, then nothing.
    const QList<Rule> rules = addedList(profile.id);
    click(content()->listView()->rowOf(rules.at(0).id)->item()->checkBox()->box());
    ASSERT_EQ(content()->selection().ids().size(), 1);
    ASSERT_NE(button("rulesSelectAll"), nullptr);
    // While something is selected, the add button makes way for the selection's own buttons. It is
    // looked up by name and found to be gone, so a test has to clear the selection before it can
    // add again.
    EXPECT_EQ(button("rulesAdd"), nullptr);
    click(button("rulesSelectAll"));
    EXPECT_EQ(content()->selection().ids().size(), 3);
    click(button("rulesSelectAll"));
    EXPECT_TRUE(content()->selection().ids().isEmpty());

    // A tap on a row while selecting toggles it instead of editing.
    click(content()->listView()->rowOf(rules.at(0).id)->item()->checkBox()->box());
    click(content()->listView()->rowOf(rules.at(1).id)->item()->item()->tile());
    EXPECT_EQ(dialogRoute(), nullptr);
    // Both taps ended up in the selection, the first through the check box and the second through
    // the row's surface, and no dialog was opened by the second.
    EXPECT_EQ(content()->selection().ids(), (QSet<qint64>{rules.at(0).id, rules.at(1).id}));

    // Delete asks once; declining keeps rules and selection.
    click(button("rulesDelete"));
    EXPECT_TRUE(dialogSays(QStringLiteral("Are you sure you want to delete the selected Rule?")));
    answer(Answer::cancel);
    EXPECT_EQ(addedList(profile.id).size(), 3);
    EXPECT_EQ(content()->selection().ids().size(), 2);
    click(button("rulesDelete"));
    answer(Answer::confirm);
    ASSERT_TRUE(settle([&] { return addedList(profile.id).size() == 1; }));
    // Rules 0 and 1 were selected, so the one from index 2 is left. The selection must be empty
    // too, or it would still hold ids of deleted rules.
    EXPECT_EQ(addedList(profile.id).first().id, rules.at(2).id);
    EXPECT_TRUE(content()->selection().ids().isEmpty());
    // Checks the rules table as well as the list: removing just the links would empty the list and
    // leave the rule rows behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM rules")), 1);
}

TEST_F(StandardContentTest, BackWithASelectionClearsItFirst) {
    added(profile.id)->put(ruleOf(RuleAction::DOMAIN, "a.example", "DIRECT"));
    openPage();
    ASSERT_TRUE(settle([&] { return content()->listView()->rules().size() == 1; }));
    drawFrames(10);
    click(
        content()->listView()->rowOf(addedList(profile.id).first().id)->item()->checkBox()->box());
    ASSERT_FALSE(content()->selection().ids().isEmpty());
    // The first request to go back is used up by the selection, and the page stays. Enough frames
    // follow for a closing page to be gone by the time it is searched for, and the second request
    // then closes it.
    navigator()->maybePop();
    drawFrames(30);
    EXPECT_TRUE(find<OverwriteView>());
    EXPECT_TRUE(content()->selection().ids().isEmpty());
    navigator()->maybePop();
    EXPECT_TRUE(settle([&] { return find<OverwriteView>() == nullptr; }));
}

TEST_F(StandardContentTest, ALongListBuildsOnlyTheRowsInView) {
    constexpr int kRules = 20000;
    // Produces all order keys in one call, in ascending order, so the rule numbered i ends up at
    // row i. The row checks further down count on this.
    const QStringList keys = indexing().generateNKeysBetween(kRules);
    QList<Rule> rules;
    QList<ProfileRuleLink> links;
    for (int i = 0; i < kRules; ++i) {
        Rule rule = ruleOf(RuleAction::DOMAIN_SUFFIX, QStringLiteral("host%1.example").arg(i),
                           QStringLiteral("DIRECT"));
        rule.id = 5000000 + i;
        rules << rule;
        links << ProfileRuleLink{profile.id, rule.id, RuleScene::added, keys.at(i)};
    }
    // Writes rules and links to the database in bulk. The lists learn of it through their own
    // listening, so the test waits for the full count before it opens the page.
    runTask(db().restore({}, {}, rules, links, {}));
    ASSERT_TRUE(settle([&] { return addedList(profile.id).size() == kRules; }));
    openPage();
    ASSERT_TRUE(settle([&] { return content()->listView()->rules().size() == kRules; }));
    drawFrames(10);
    auto* scroll = find<QScrollArea>(QStringLiteral("overwriteScroll"));
    ASSERT_NE(scroll, nullptr);
    ReorderableList* list = content()->listView()->list();
    // The list is as tall as its rules; only what the page's scroll area shows is built.
    EXPECT_GE(list->height(), kRules * list->rowHeight());
    // Here the page's scroll area limits what is visible, not the list's own viewport, which is as
    // tall as the whole list. Taking the list's height would allow all 20000 rows.
    const int inView = scroll->viewport()->height() / list->rowHeight() + 4;
    EXPECT_LE(content()->findChildren<RuleItem*>().size(), inView);

    // Scrolled far down the page: the rows under the scroll area's middle are built and show
    // their rules.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    drawFrames(5);
    // Translates the centre of the visible area into the list's coordinates. mapFrom needs its
    // first argument to be an ancestor of the widget, which holds because the list lies inside the
    // scroll area.
    const QPoint middle =
        list->viewport()->mapFrom(scroll->viewport(), scroll->viewport()->rect().center());
    const int row = list->rowAt(middle);
    // Half of the scroll range should land near row 10000. Anything above 5000 shows that the page
    // really scrolled far, without depending on how much space the rest of the page takes.
    ASSERT_GT(row, kRules / 4);
    for (int r = row - 2; r <= row + 2; ++r) {
        RuleItem* item = content()->listView()->rowOf(rules.at(r).id);
        ASSERT_NE(item, nullptr) << "row " << r;
        EXPECT_TRUE(item->isVisible());
        EXPECT_EQ(item->geometry(), list->rowRect(r));
    }
    EXPECT_LE(content()->findChildren<RuleItem*>().size(), 2 * inView);
    shot(QStringLiteral("overwrite_long_list_scrolled"));
}

// Switching a global rule off is stored per profile as a list of disabled ids. The test therefore
// looks at three places: this profile's list, the other profile's list, and the global list, which
// must still hold both rules.
TEST_F(StandardContentTest, GlobalRulesAreSwitchedOffForOneProfileOnly) {
    const Profile other = storeProfile(QStringLiteral("Other"));
    globals()->put(ruleOf(RuleAction::DOMAIN, "g1.example", "DIRECT"));
    globals()->put(ruleOf(RuleAction::DOMAIN, "g2.example", "REJECT"));
    ASSERT_TRUE(settle([&] { return globalList().size() == 2; }));
    openPage();
    clickCard(content()->globalRulesButton()->card());
    auto* page = find<EditGlobalAddedRules>();
    ASSERT_NE(page, nullptr);
    drawFrames(10);
    QList<RuleStatusItem*> rows = page->findChildren<RuleStatusItem*>();
    ASSERT_EQ(rows.size(), 2);
    for (RuleStatusItem* row : rows)
        EXPECT_TRUE(row->toggle()->isChecked());
    const qint64 off = globalList().at(0).id;
    click(page->findChild<RuleStatusItem*>(QStringLiteral("ruleStatus_%1").arg(off))->toggle());
    // The ids switched off for one profile. As with the other lists, a value that has not loaded
    // reads as empty.
    auto disabled = [&](qint64 id) {
        return rootContainer().read(profileDisabledRuleIdsProvider(id)).valueOr(QList<qint64>());
    };
    ASSERT_TRUE(settle([&] { return disabled(profile.id) == QList<qint64>{off}; }));
    drain();
    EXPECT_TRUE(disabled(other.id).isEmpty());
    EXPECT_EQ(globalList().size(), 2);
    ASSERT_TRUE(settle([&] {
        // Finds the row anew on each pass by its object name, which contains the rule's id, so the
        // check does not depend on the earlier widget surviving the update.
        auto* row = page->findChild<RuleStatusItem*>(QStringLiteral("ruleStatus_%1").arg(off));
        return row && !row->toggle()->isChecked();
    }));
    // On again.
    auto* row = page->findChild<RuleStatusItem*>(QStringLiteral("ruleStatus_%1").arg(off));
    click(row->item()->tile());
    EXPECT_TRUE(settle([&] { return disabled(profile.id).isEmpty(); }));
}

// ---- The page and its kinds ----

class OverwriteViewTest : public OverwriteFixture {};

// The cards are addressed by position: 0 is standard, 1 script and 2 custom. The choice is checked
// on the open page, then in the database, and last on a page opened anew, which has nothing but
// the stored kind to go by.
TEST_F(OverwriteViewTest, KindCardsSwitchTheContentAndPersist) {
    auto* view = push(new OverwriteView(profile.id));
    EXPECT_TRUE(view->kindCards().at(0)->isSelected());
    EXPECT_TRUE(qobject_cast<StandardContent*>(view->content()));
    clickCard(view->kindCards().at(2));
    EXPECT_EQ(view->shownType(), OverwriteType::custom);
    EXPECT_TRUE(view->kindCards().at(2)->isSelected());
    EXPECT_EQ(view->description()->text(), AppLocalizations().overwriteTypeCustomDesc());
    drain();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM profiles WHERE id = %1 AND "
                                    "overwrite_type = 'custom'")
                         .arg(profile.id)),
              1);
    navigator()->maybePop();
    ASSERT_TRUE(settle([&] { return find<OverwriteView>() == nullptr; }));
    auto* again = push(new OverwriteView(profile.id));
    EXPECT_EQ(again->shownType(), OverwriteType::custom);
}

TEST_F(OverwriteViewTest, TheScriptRadioTogglesTheProfilesScript) {
    // The script has to be saved and known to the scripts provider before the page opens, so the
    // script content has an entry to offer. The saved script is kept for its id.
    Script script = runTask(ScriptExt::save(Script::create(QStringLiteral("Tidy")),
                                            QStringLiteral("const main = (c) => c;")));
    runTask(rootContainer().read(scriptsProvider.notifier())->putChecked(script));
    auto* view = push(new OverwriteView(profile.id));
    clickCard(view->kindCards().at(1));
    auto* content = qobject_cast<ScriptContent*>(view->content());
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(settle([&] { return content->radios().size() == 1; }));
    EXPECT_FALSE(content->radios().first()->isChecked());
    click(content->radios().first());
    ASSERT_TRUE(settle([&] { return stored(profile.id)->scriptId == script.id; }));
    // The radios are fetched again on each pass and may be missing for a moment while the content
    // is rebuilt, hence the check for an empty list before the first is used.
    EXPECT_TRUE(settle(
        [&] { return !content->radios().isEmpty() && content->radios().first()->isChecked(); }));
    // Pressing the card of the script already chosen clears the choice. The profile's kind stays
    // script even though no script is set any more.
    clickCard(content->cards().first());
    EXPECT_TRUE(settle([&] { return !stored(profile.id)->scriptId.has_value(); }));
    EXPECT_EQ(stored(profile.id)->overwriteType, OverwriteType::script);
}

// Counts the setupConfig calls to the core around visits to the page. Leaving without a change
// must add none, and leaving after a rule was added must add exactly one.
TEST_F(OverwriteViewTest, ClosingAppliesTheCurrentProfileOnlyWhenItChanged) {
    rootContainer().read(currentProfileIdProvider.notifier())->set(profile.id);
    auto setups = [&] { return coreFiles.journalMethods().count(QStringLiteral("setupConfig")); };
    ASSERT_TRUE(settle([&] { return setups() >= 1; }));
    // The start's applies are over once the count holds still.
    qsizetype first = -1;
    // A pass counts as still when the total equals that of the pass before and does not grow while
    // frames are drawn and the clock moves on. The start value of -1 cannot equal a real count, so
    // at least two passes are needed.
    ASSERT_TRUE(settle([&] {
        const qsizetype now = setups();
        drawFrames(40);
        clock.advance(Duration(1000));
        drawFrames(40);
        const bool still = now == first && now == setups();
        first = setups();
        return still;
    }));

    // A first visit brings the running configuration up to date with what the start left.
    const auto visit = [&] {
        push(new OverwriteView(profile.id));
        navigator()->maybePop();
        ASSERT_TRUE(settle([&] { return find<OverwriteView>() == nullptr; }));
        for (int i = 0; i < 5; ++i) {
            clock.advance(Duration(1000));
            drawFrames(40);
        }
    };
    visit();
    // Taken after the first visit, since that one may still cause an apply. The second visit is
    // the one that must leave the count alone.
    first = setups();
    visit();
    EXPECT_EQ(setups(), first);

    auto* view = push(new OverwriteView(profile.id));
    // The rule is added while the page is open, and the test waits for it to be listed and drained
    // before going back. The change is thus complete when the page closes.
    added(profile.id)->put(ruleOf(RuleAction::DOMAIN, "a.example", "DIRECT"));
    ASSERT_TRUE(settle([&] { return addedList(profile.id).size() == 1; }));
    drain();
    (void)view;
    navigator()->maybePop();
    EXPECT_TRUE(settle([&] { return setups() == first + 1; }));
}

// ---- The global added rules page ----

class AddedRulesViewTest : public OverwriteFixture {};

// One pass over the page for global rules: add, cancel, add again, select, decline and confirm a
// deletion, and leave. The rules carry no type choice (-1), so they keep the dialog's DOMAIN.
TEST_F(AddedRulesViewTest, AddCancelSelectAndBack) {
    auto* view = push(new AddedRulesView);
    EXPECT_TRUE(view->emptyView()->isVisible());
    AddOrEditRuleDialog* dialog = fillDialog(button("rulesAdd"), -1, "a.example", "DIRECT");
    ASSERT_NE(dialog, nullptr);
    click(dialog->confirmButton());
    ASSERT_TRUE(settle([&] { return globalList().size() == 1; }));
    // Cancelled: nothing changes.
    dialog = fillDialog(button("rulesAdd"), -1, "b.example", "DIRECT");
    tapBarrier();
    // Lets any write that a cancelled dialog might have started finish, so the unchanged count
    // means that nothing was stored and not that it had yet to arrive.
    drain();
    EXPECT_EQ(globalList().size(), 1);
    dialog = fillDialog(button("rulesAdd"), -1, "c.example", "SomeGroup");
    click(dialog->confirmButton());
    ASSERT_TRUE(settle([&] { return view->listView()->rules().size() == 2; }));
    EXPECT_EQ(view->listView()->rules().first().content, QStringLiteral("c.example"));
    drawFrames(10);
    // No profile's names apply to global rules.
    RuleItem* group = view->listView()->rowOf(globalList().first().id);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->validity().invalid);

    click(group->item()->checkBox()->box());
    ASSERT_EQ(view->selection().ids().size(), 1);
    click(button("rulesDelete"));
    answer(Answer::cancel);
    EXPECT_EQ(globalList().size(), 2);
    EXPECT_EQ(view->selection().ids().size(), 1);
    // Declining kept the selection, so going back has to clear that first and leave the page open.
    // The rule is then selected again for the deletion that is confirmed.
    navigator()->maybePop();
    drawFrames(30);
    EXPECT_TRUE(find<AddedRulesView>());
    EXPECT_TRUE(view->selection().ids().isEmpty());
    click(view->listView()->rowOf(globalList().first().id)->item()->checkBox()->box());
    click(button("rulesDelete"));
    answer(Answer::confirm);
    EXPECT_TRUE(settle([&] { return globalList().size() == 1; }));
    navigator()->maybePop();
    EXPECT_TRUE(settle([&] { return find<AddedRulesView>() == nullptr; }));
}

// ---- Acceptance: a person's path, with pictures ----

class OverwriteAcceptanceTest : public OverwriteFixture {};

TEST_F(OverwriteAcceptanceTest, StandardRulesFromTheProfileCardToThePreview) {
    ASSERT_TRUE(goTo(PageLabel::profiles));
    ASSERT_TRUE(settle([&] {
        auto* page = find<ProfilesView>();
        return page && page->itemOf(profile.id);
    }));
    // The card's menu, More, Override: the entries the card's menu shows.
    std::optional<PopupMenuItemData> overrideEntry;
    // Goes through the menu's data instead of opening it. Both labels must match, so an entry
    // named Override counts only beneath More, and running its action has to lead to the same page
    // as a tap.
    for (const PopupMenuItemData& item : find<ProfilesView>()->itemOf(profile.id)->menuItems()) {
        for (const PopupMenuItemData& sub : item.subItems) {
            if (item.label == AppLocalizations().more() &&
                sub.label == AppLocalizations().override())
                overrideEntry = sub;
        }
    }
    ASSERT_TRUE(overrideEntry.has_value());
    overrideEntry->onPressed();
    ASSERT_TRUE(settle([&] { return find<OverwriteView>() != nullptr; }));
    drawFrames(20);

    AddOrEditRuleDialog* dialog = fillDialog(
        button("rulesAdd"), typeIndexOf(RuleAction::DOMAIN_SUFFIX), "example.com", "MyGroup");
    ASSERT_NE(dialog, nullptr);
    click(dialog->confirmButton());
    // Covers the whole way at once: the rule is stored, the page shows a row for it, and the
    // profile's parse has made MyGroup valid. The list is checked for null because it is looked up
    // afresh on each pass.
    ASSERT_TRUE(settle([&] {
        const QList<Rule> rules = addedList(profile.id);
        if (rules.size() != 1 || !ruleList())
            return false;
        RuleItem* row = ruleList()->rowOf(rules.first().id);
        return row && !row->validity().invalid;
    }));
    drawFrames(20);
    RuleItem* row = ruleList()->rowOf(addedList(profile.id).first().id);
    const QColor error = QColor::fromRgba(AppTheme::of(row).colorScheme.roles.error);
    EXPECT_FALSE(holdsColour(row->targetLine()->grab().toImage(), error));

    dialog = fillDialog(button("rulesAdd"), -1, "second.example", "DIRECT");
    click(dialog->confirmButton());
    ASSERT_TRUE(settle([&] { return ruleList()->rules().size() == 2; }));
    drawFrames(20);
    shot(QStringLiteral("overwrite_path_standard"));

    // The preview lists both rules first.
    click(button("overwritePreview"));
    // The editor may be there before its text is. Waiting for the loading state to end and for
    // some text keeps the YAML reader from getting an empty document.
    ASSERT_TRUE(settle([&] {
        auto* editor = find<EditorPage>(QStringLiteral("PreviewProfileView"));
        return editor && !editor->isLoadingShown() && !editor->text().isEmpty();
    }));
    const auto config = readYaml(find<EditorPage>(QStringLiteral("PreviewProfileView"))->text());
    ASSERT_GE(config["rules"].size(), 3u);
    // The two added rules are compared as a pair without regard to their order between themselves.
    // What is fixed is that they come before the profile's own rules, so index 2 must hold the
    // example.org rule from the file.
    const QStringList firstTwo{QString::fromStdString(config["rules"][0].get<std::string>()),
                               QString::fromStdString(config["rules"][1].get<std::string>())};
    EXPECT_TRUE(firstTwo.contains(QStringLiteral("DOMAIN,second.example,DIRECT")));
    EXPECT_TRUE(firstTwo.contains(QStringLiteral("DOMAIN-SUFFIX,example.com,MyGroup")));
    EXPECT_EQ(config["rules"][2].get<std::string>(), "DOMAIN-SUFFIX,example.org,MyGroup");
}

TEST_F(OverwriteAcceptanceTest, AddedRulesFromTheAdvancedPage) {
    globals()->put(ruleOf(RuleAction::DOMAIN, "old.example", "DIRECT"));
    ASSERT_TRUE(settle([&] { return globalList().size() == 1; }));
    ASSERT_TRUE(goTo(PageLabel::tools));
    tapRow(QStringLiteral("AdvancedConfigItem"));
    ASSERT_TRUE(settle([&] { return row(QStringLiteral("AddedRulesItem")) != nullptr; }));
    tapRow(QStringLiteral("AddedRulesItem"));
    ASSERT_TRUE(settle([&] { return find<AddedRulesView>() != nullptr; }));
    AddOrEditRuleDialog* dialog =
        fillDialog(button("rulesAdd"), typeIndexOf(RuleAction::IP_CIDR), "10.0.0.0/8", "REJECT");
    ASSERT_NE(dialog, nullptr);
    // The type is IP_CIDR by now, as fillDialog chose it, and the chip belongs to the open form.
    // Its effect shows at the end of the raw rule, after the target, as no-resolve.
    clickCard(dialog->noResolveChip());
    click(dialog->confirmButton());
    ASSERT_TRUE(settle([&] { return globalList().size() == 2; }));
    EXPECT_EQ(RuleExt::rawValue(globalList().first()),
              QStringLiteral("IP-CIDR,10.0.0.0/8,REJECT,no-resolve"));
    // The provider has the new rule first, but the page's own list may receive it later. Comparing
    // the ids of both first entries waits for the page to catch up.
    ASSERT_TRUE(settle([&] {
        return find<AddedRulesView>()->listView()->rules().first().id == globalList().first().id;
    }));
}

// The pages in each kind, the dialog with its chips and the global page with a selection, at
// both widths in both brightnesses.
TEST_F(OverwriteAcceptanceTest, Pictures) {
    Script script = runTask(ScriptExt::save(Script::create(QStringLiteral("Tidy")),
                                            QStringLiteral("const main = (c) => c;")));
    runTask(rootContainer().read(scriptsProvider.notifier())->putChecked(script));
    // The three rules show different rows in one picture: a group of the profile, a target that
    // does not exist, and a built-in target in lower case.
    added(profile.id)->put(ruleOf(RuleAction::DOMAIN_SUFFIX, "example.com", "MyGroup"));
    added(profile.id)->put(ruleOf(RuleAction::DOMAIN, "gone.example", "Nowhere"));
    added(profile.id)->put(ruleOf(RuleAction::IP_CIDR, "10.0.0.0/8", "direct"));
    globals()->put(ruleOf(RuleAction::DOMAIN, "ads.example", "REJECT"));
    // Too long for the row, so the pictures also show how a content line is cut, next to a target
    // that is invalid on the global page.
    globals()->put(ruleOf(RuleAction::PROCESS_NAME, "a very long process name that will not fit",
                          "SomeGroup"));
    ASSERT_TRUE(
        settle([&] { return globalList().size() == 2 && addedList(profile.id).size() == 3; }));
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        updateSetting(themeSettingProvider, [mode](ThemeProps& p) { p.themeMode = mode; });
        for (const int width : {500, 1000}) {
            // The size is set before the page is pushed, so the page is laid out at this width
            // from the start.
            resize({width, 760});
            const QString tail =
                QStringLiteral("%1_%2").arg(mode == ThemeMode::dark ? "dark" : "light").arg(width);
            auto* view = push(new OverwriteView(profile.id));
            ASSERT_TRUE(settle([&] {
                auto* standard = qobject_cast<StandardContent*>(view->content());
                return standard && standard->listView()->rules().size() == 3;
            }));
            drawFrames(20);
            shot(QStringLiteral("overwrite_standard_") + tail);
            clickCard(view->kindCards().at(1));
            drawFrames(10);
            shot(QStringLiteral("overwrite_script_") + tail);
            clickCard(view->kindCards().at(2));
            drawFrames(10);
            shot(QStringLiteral("overwrite_custom_") + tail);
            // The kind is stored with the profile, so it is set back to standard before leaving.
            // Otherwise the next round would open on the custom content and wait in vain for the
            // standard one with its three rules.
            clickCard(view->kindCards().at(0));
            navigator()->maybePop();
            ASSERT_TRUE(settle([&] { return find<OverwriteView>() == nullptr; }));

            auto* rules = push(new AddedRulesView);
            ASSERT_TRUE(settle([&] { return rules->listView()->rules().size() == 2; }));
            drawFrames(10);
            click(rules->listView()->rowOf(globalList().first().id)->item()->checkBox()->box());
            shot(QStringLiteral("added_rules_selecting_") + tail);
            // The selection must go before the next two steps: the add button is missing while
            // rules are selected, and going back would clear the selection instead of closing the
            // page.
            rules->selection().set({});
            drawFrames(10);
            click(button("rulesAdd"));
            auto* dialog = this->dialog<AddOrEditRuleDialog>();
            ASSERT_NE(dialog, nullptr);
            // Sets the type directly in the open dialog, which makes the chips appear without
            // going through the type choice. The source chip is pressed after that, since it is
            // null for the DOMAIN a new rule starts with.
            dialog->setRuleAction(RuleAction::IP_CIDR);
            clickCard(dialog->sourceIpChip());
            shot(QStringLiteral("rule_dialog_chips_") + tail);
            tapBarrier();
            navigator()->maybePop();
            ASSERT_TRUE(settle([&] { return find<AddedRulesView>() == nullptr; }));
        }
    }
}

}  // namespace
}  // namespace ostrune::test
