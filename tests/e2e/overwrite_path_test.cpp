// A profile's overwrite walked from its card through the X server: a standard rule added there
// stands in front of the profile's own rules once the page closes and the profile is applied;
// a script written in the library and chosen for the profile then rewrites what the core gets.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QLabel>

#include "common/app_path.h"
#include "l10n/app_localizations.h"
#include "models/profile.h"
#include "path_fixture.h"
#include "providers/profile_state.h"
#include "providers/settings.h"
#include "test_paths.h"
#include "views/editor/editor_page.h"
#include "views/overwrite/overwrite_view.h"
#include "views/overwrite/script_content.h"
#include "views/overwrite/standard_content.h"
#include "views/profiles/profile_item.h"
#include "views/profiles/profiles_view.h"
#include "views/rules/add_or_edit_rule_dialog.h"
#include "views/rules/rule_list_view.h"
#include "views/scripts/scripts_view.h"
#include "widgets/card/common_card.h"
#include "widgets/common/more_action_button.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/common_popup_menu.h"
#include "yaml_reader.h"

namespace ostrune::test {
namespace {

// The helpers read config.yaml and the core's journal, which lets the test tell what has reached
// the core from what a page merely shows. Both rounds go the same way: open the override page from
// the card, change something, see that config.yaml is still the old one, note the number of
// setups, go back, then wait for a higher number and for the expected rules. The overwrite is
// changed by clicks and keys alone, and the container is read to check. The import comes first
// because both rounds need the profile's id, and the script round starts from the rule the first
// one left.
class OverwritePath : public PathFixture {
public:
    void SetUp() override {
        // The base is set up first; the helper's path is then in place before the test mounts the
        // application.
        PathFixture::SetUp();
        // The evaluator of script overwrites this build made.
        scriptHelperPath = scriptHelper();
    }

    // A missing or unreadable file gives an empty text, which configRules turns into an empty
    // list, so both can be polled before the first config is written.
    QString configYaml() const {
        QFile file(appPath().configFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The rules of config.yaml in their order; empty while there is none.
    QStringList configRules() const {
        const QString text = configYaml();
        if (text.isEmpty())
            return {};
        const auto config = readYaml(text);
        QStringList rules;
        // The key is asked for first because reading a missing key of a constant JSON object is
        // undefined. A config without a list of rules counts as having none.
        if (config.is_object() && config.contains("rules") && config["rules"].is_array()) {
            // An entry that is not text becomes an empty string and is not dropped, so it keeps
            // its position and a comparison with the expected rules fails.
            for (const auto& line : config["rules"])
                rules << QString::fromStdString(line.is_string() ? line.get<std::string>() : "");
        }
        return rules;
    }

    // Read anew at each call, so a check after a click sees the changed profile. Using the result
    // needs a value, which the test asserts once after the import.
    std::optional<Profile> current() const { return rootContainer().read(currentProfileProvider); }

    // The page's own back button in its bar.
    void backFrom(QWidget* page) {
        // A failed assertion here ends this method alone; the caller notices when its wait for the
        // page to close runs out.
        ASSERT_NE(page, nullptr);
        IconButton* back = nullptr;
        // The search covers the whole tree below the page, so hidden buttons are passed over; of
        // several visible ones the last is taken.
        for (auto* button : page->findChildren<IconButton*>(QStringLiteral("pageBack"))) {
            if (button->isVisible())
                back = button;
        }
        ASSERT_NE(back, nullptr) << "no back button on " << page->objectName().toStdString();
        click(back);
    }

    // The card's menu through its more button, More, then Override.
    void openOverride(Steps& steps, qint64 profileId, const QString& step) {
        ProfilesView* page = nullptr;
        ASSERT_TRUE(waitFor("see the profile's card", [&] {
            // Looked up again at each try, because the card may not be built yet when the wait
            // begins.
            page = find<ProfilesView>();
            return page && page->itemOf(profileId);
        }));
        IconButton* more = nullptr;
        ASSERT_TRUE(waitFor("see the card's menu button", [&] {
            // A hidden button never replaces the one found, so the wait goes on until a visible
            // one exists.
            for (auto* button :
                 page->itemOf(profileId)->findChildren<IconButton*>(QStringLiteral("profileMore")))
                more = button->isVisible() ? button : more;
            return more != nullptr;
        }));
        click(more);
        CommonPopupMenu* menu = nullptr;
        ASSERT_TRUE(waitFor("the card's menu opens",
                            [&] { return (menu = find<CommonPopupMenu>()) != nullptr; }));
        // Serves the menu and its sub menu alike. A level that is null gives null, so a wait can
        // ask before the level exists.
        const auto entryOf = [](CommonPopupMenuItems* level, const QString& label) {
            PopupMenuEntry* found = nullptr;
            for (PopupMenuEntry* entry : level ? level->entries() : QList<PopupMenuEntry*>())
                found = entry->item().label == label && entry->isVisible() ? entry : found;
            return found;
        };
        // The entries are found by their label, and the labels come from the localizations so that
        // the wording is not repeated here.
        const AppLocalizations texts;
        PopupMenuEntry* moreEntry = nullptr;
        ASSERT_TRUE(waitFor("see More in the menu", [&] {
            return (moreEntry = entryOf(menu->items(), texts.more())) != nullptr;
        }));
        shot(steps, step + QStringLiteral("_menu"));
        click(moreEntry);
        PopupMenuEntry* overrideEntry = nullptr;
        ASSERT_TRUE(waitFor("the More entries slide in", [&] {
            // The sub menu's entries are looked at only once it is open, so the entry clicked next
            // belongs to an open level.
            return menu->items()->subMenuOpen() &&
                   (overrideEntry = entryOf(menu->items()->subMenuItems(), texts.override()));
        }));
        click(overrideEntry);
        ASSERT_TRUE(waitFor("the override page opens", [&] {
            OverwriteView* view = find<OverwriteView>();
            // The id rules out a page of another profile, and the content must be visible because
            // the test reads it right after this method.
            return view && view->profileId() == profileId && view->content() &&
                   view->content()->isVisible();
        }));
        // With no menu left behind, the next call finds its own menu and not one that is still
        // closing.
        ASSERT_TRUE(waitFor("the menu is gone", [&] { return !find<CommonPopupMenu>(); }));
    }

    // The number only grows, so a higher one than before shows a new setup even where the written
    // config would look the same.
    int setups() const { return journalCount("setupConfig"); }
};

TEST_F(OverwritePath, AStandardRuleGoesInFrontAndAChosenScriptRewritesTheConfig) {
    Steps steps(QStringLiteral("overwrite"));
    ASSERT_TRUE(mountAt(kWide));
    ASSERT_TRUE(importProfile(kPathProfile));
    ASSERT_TRUE(current().has_value());
    const qint64 profileId = current()->id;
    // The starting point is exactly the profile's one rule, so whatever stands in front of it
    // later came from an overwrite.
    ASSERT_TRUE(waitFor("the profile is applied", [&] {
        return configRules() == QStringList{QStringLiteral("MATCH,Proxy")};
    })) << configYaml().toStdString();
    ASSERT_TRUE(railTo(PageLabel::profiles));
    shot(steps, QStringLiteral("profiles"));

    // The standard overwrite: one rule, added through the rule dialog.
    openOverride(steps, profileId, QStringLiteral("standard"));
    auto* view = find<OverwriteView>();
    EXPECT_EQ(view->shownType(), OverwriteType::standard);
    shot(steps, QStringLiteral("override_page"));
    QAbstractButton* add = nullptr;
    ASSERT_TRUE(waitFor("see the add button", [&] {
        return (add = find<QAbstractButton>(QStringLiteral("rulesAdd"))) != nullptr;
    }));
    click(add);
    AddOrEditRuleDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor("the rule dialog opens",
                        [&] { return (dialog = dialogOnTop<AddOrEditRuleDialog>()) != nullptr; }));
    // The dialog counts as open as soon as its route is on top; the frames let it finish coming
    // in.
    drawFrames(30);
    // The test never picks a type, so the rule expected below depends on this being the one
    // preset.
    EXPECT_EQ(dialog->typeButton()->text(), QStringLiteral("DOMAIN"));
    click(dialog->contentField()->editor());
    type(QStringLiteral("example.com"));
    // The typed keys go to the field with the focus. This click moves it to the target, and
    // emptying the field keeps a preset target from mixing with the typed one.
    clearField(dialog->targetField()->editor());
    type(QStringLiteral("Osaka 02"));
    // The keys travel through the X server and can arrive after type has returned; confirming
    // earlier could store half a rule.
    ASSERT_TRUE(waitFor("the fields show what was typed",
                        [&] {
                            return dialog->contentField()->text() ==
                                       QStringLiteral("example.com") &&
                                   dialog->targetField()->text() == QStringLiteral("Osaka 02");
                        }))
        << dialog->contentField()->text().toStdString() << " / "
        << dialog->targetField()->text().toStdString();
    shot(steps, QStringLiteral("rule_typed"));
    click(dialog->confirmButton());
    ASSERT_TRUE(noDialog("the rule dialog closes"));
    auto* standard = qobject_cast<StandardContent*>(view->content());
    ASSERT_NE(standard, nullptr);
    ASSERT_TRUE(waitFor("the page lists the rule",
                        [&] { return standard->listView()->rules().size() == 1; }));
    // The preset type, the content and the target joined by commas. Osaka 02 is one of the proxies
    // in kPathProfile.
    EXPECT_EQ(RuleExt::rawValue(standard->listView()->rules().first()),
              QStringLiteral("DOMAIN,example.com,Osaka 02"));
    shot(steps, QStringLiteral("rule_added"));
    // Nothing reaches the core while the page is open.
    EXPECT_EQ(configRules(), QStringList{QStringLiteral("MATCH,Proxy")});

    // Taken before the page closes, because closing sets off the setup. Read later, it could
    // already include that setup and the wait would run out.
    const int beforeStandard = setups();
    backFrom(view);
    ASSERT_TRUE(waitFor("the override page closes", [&] { return !find<OverwriteView>(); }));
    ASSERT_TRUE(waitFor("the core is set up again", [&] { return setups() > beforeStandard; }));
    // The lists are compared in order, so the same rule behind MATCH would fail.
    EXPECT_TRUE(waitFor("config.yaml has the rule in front of the profile's", [&] {
        return configRules() == QStringList{QStringLiteral("DOMAIN,example.com,Osaka 02"),
                                            QStringLiteral("MATCH,Proxy")};
    })) << configRules().join(QStringLiteral(" | ")).toStdString();
    shot(steps, QStringLiteral("standard_applied"));

    // The script overwrite: a script written in the library, then chosen for the profile.
    openOverride(steps, profileId, QStringLiteral("script"));
    // The earlier page was closed, so its pointer must not be used again.
    view = find<OverwriteView>();
    CommonCard* scriptKind = nullptr;
    for (CommonCard* card : view->kindCards())
        scriptKind =
            card->objectName() == QStringLiteral("overwriteType_script") ? card : scriptKind;
    ASSERT_NE(scriptKind, nullptr);
    click(scriptKind);
    ScriptContent* scripts = nullptr;
    ASSERT_TRUE(waitFor("the script kind shows", [&] {
        // Cast again at each try: while the standard content is still in place the cast gives null
        // and the wait goes on.
        scripts = qobject_cast<ScriptContent*>(view->content());
        return scripts && scripts->isVisible() && view->shownType() == OverwriteType::script;
    }));
    EXPECT_TRUE(scripts->cards().isEmpty());
    // The kind is in the profile right after the click, while config.yaml keeps the standard rule
    // until the page closes, as checked further down.
    EXPECT_EQ(current()->overwriteType, OverwriteType::script);
    shot(steps, QStringLiteral("script_kind"));

    // The library opens over the override page, which has to stay alive below it: view and scripts
    // are used again afterwards.
    click(scripts->configureButton());
    ScriptsView* library = nullptr;
    ASSERT_TRUE(waitFor("the script library opens",
                        [&] { return (library = find<ScriptsView>()) != nullptr; }));
    QAbstractButton* addScript = nullptr;
    ASSERT_TRUE(waitFor("see the library's add button", [&] {
        return (addScript = find<QAbstractButton>(QStringLiteral("scriptAdd"))) != nullptr;
    }));
    shot(steps, QStringLiteral("library_empty"));
    click(addScript);
    EditorPage* editor = nullptr;
    ASSERT_TRUE(waitFor("the script editor opens", [&] {
        editor = find<EditorPage>(QStringLiteral("ScriptEditor"));
        // Typing has to wait for the template, or the keys would meet a text that is still to be
        // loaded.
        return editor && !editor->isLoadingShown() &&
               editor->text() == QString::fromLatin1(ScriptsView::kTemplate);
    }));
    drawFrames(30);
    click(editor->titleField()->editor());
    type(QStringLiteral("front rule"));
    // At the end of the template's first line, a new line of its own.
    QsciScintilla* code = editor->editor();
    // A line height of 18 pixels puts the click at y = 9, inside the first line. Where it lands
    // across the line does not matter, as End follows.
    const int firstLineMiddle = code->textHeight(0) / 2;
    click(code->viewport(), QPoint(code->viewport()->width() / 2, firstLineMiddle));
    key("End");
    key("Return");
    // unshift puts the rule at the front of the list, so the script's work shows as the first
    // entry of config.yaml.
    const QString statement =
        QStringLiteral("config.rules.unshift(\"DOMAIN,script.example,Tokyo 01\");");
    type(statement);
    // The first line must be unbroken and the template's end still in place. The line break right
    // behind the statement shows that the editor added nothing to it, such as a second closing
    // bracket.
    ASSERT_TRUE(waitFor("the editor shows the script", [&] {
        return editor->title() == QStringLiteral("front rule") &&
               editor->text().startsWith(QStringLiteral("const main = (config) => {\n")) &&
               editor->text().contains(statement + QStringLiteral("\n")) &&
               editor->text().endsWith(QStringLiteral("  return config;\n}"));
    })) << editor->text().toStdString();
    shot(steps, QStringLiteral("script_typed"));
    click(editor->saveButton());
    ASSERT_TRUE(waitFor("the editor closes once saved",
                        [&] { return !find<EditorPage>(QStringLiteral("ScriptEditor")); }));
    CommonSelectedListItem* row = nullptr;
    ASSERT_TRUE(waitFor("the library lists the script", [&] {
        const QList<CommonSelectedListItem*> rows =
            library->findChildren<CommonSelectedListItem*>();
        // The library was empty before, so exactly one row is expected; more than one keeps the
        // wait going until it fails.
        row = rows.size() == 1 && rows.first()->isVisible() ? rows.first() : nullptr;
        return row != nullptr;
    }));
    QLabel* rowName = row->findChild<QLabel*>();
    ASSERT_NE(rowName, nullptr);
    EXPECT_EQ(rowName->text(), QStringLiteral("front rule"));
    shot(steps, QStringLiteral("library_with_script"));
    backFrom(library);
    ASSERT_TRUE(waitFor("the library closes", [&] { return !find<ScriptsView>(); }));

    ASSERT_TRUE(waitFor("the override page offers the script", [&] {
        // The size is asked first because first() must not be called on an empty list. A card that
        // is null or hidden counts as not offered yet.
        return scripts->cards().size() == 1 && scripts->cards().first() &&
               scripts->cards().first()->isVisible();
    }));
    shot(steps, QStringLiteral("script_offered"));
    click(scripts->cards().first());
    ASSERT_TRUE(waitFor("the script is chosen", [&] {
        return scripts->radios().size() == 1 && scripts->radios().first() &&
               scripts->radios().first()->isChecked();
    }));
    EXPECT_TRUE(current()->scriptId.has_value());
    shot(steps, QStringLiteral("script_chosen"));
    // value(0) gives an empty string when there are no rules, so a missing config fails this check
    // and does not read past the end.
    EXPECT_EQ(configRules().value(0), QStringLiteral("DOMAIN,example.com,Osaka 02"))
        << "nothing reaches the core while the page is open";

    // Counted anew, because the setup of the standard round is already in the journal.
    const int beforeScript = setups();
    backFrom(view);
    ASSERT_TRUE(waitFor("the override page closes again", [&] { return !find<OverwriteView>(); }));
    ASSERT_TRUE(
        waitFor("the core is set up with the script", [&] { return setups() > beforeScript; }));
    // The script's rule in front; the standard rule belongs to the other kind and is gone.
    EXPECT_TRUE(waitFor("config.yaml has the script's change", [&] {
        // Exactly two rules: a standard rule left in place would make three.
        return configRules() == QStringList{QStringLiteral("DOMAIN,script.example,Tokyo 01"),
                                            QStringLiteral("MATCH,Proxy")};
    })) << configRules().join(QStringLiteral(" | ")).toStdString();
    shot(steps, QStringLiteral("script_applied"));
}

}  // namespace
}  // namespace ostrune::test
