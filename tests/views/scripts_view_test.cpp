// The script library on the running application: the editor for a new and a stored script, the
// name checks that come before any write, the leave question, and deleting with the file.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QFile>

#include "l10n/app_localizations.h"
#include "models/script.h"
#include "profiles_fixture.h"
#include "providers/runtime.h"
#include "theme/app_theme.h"
#include "views/editor/editor_page.h"
#include "views/scripts/scripts_view.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_check_box.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"

namespace ostrune::test {
namespace {

// Each test starts the whole application, stores scripts through the same provider the view reads,
// then works the view by clicks and typed keys. Results are read back on two sides, the provider's
// list and the files on disk, since a script is a record plus a file and a test must show that
// both moved or both stayed.
class ScriptsViewTest : public ProfilesFixture {
public:
    // A QPointer becomes null when the view is destroyed, so a test can still ask whether the view
    // survived a back navigation.
    QPointer<ScriptsView> view;

    void SetUp() override {
        ProfilesFixture::SetUp();
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on
        // without a started application.
        ASSERT_TRUE(start());
    }

    // Writes the file first and the record second, as two tasks. Tests keep the returned copy
    // because its id finds the row and its path finds the file.
    Script storeScript(const QString& label, const QString& text) {
        Script saved = runTask(ScriptExt::save(Script::create(label), text));
        runTask(scripts()->putChecked(saved));
        return saved;
    }
    std::shared_ptr<Scripts> scripts() { return rootContainer().read(scriptsProvider.notifier()); }
    // Without a value in the provider this reads as an empty list, so tests wait with settle
    // before they take an element from it.
    QList<Script> scriptList() {
        return rootContainer().read(scriptsProvider).valueOr(QList<Script>());
    }
    // Keeps the order of the list, so comparing with a QStringList checks the order as well as the
    // names.
    QStringList labels() {
        QStringList out;
        for (const Script& s : scriptList())
            out << s.label;
        return out;
    }
    // Every file of the scripts folder with its bytes.
    QMap<QString, QByteArray> scriptFiles() {
        // Keyed by file name, so two snapshots are equal only with the same names and the same
        // bytes, whatever order the folder is listed in.
        QMap<QString, QByteArray> files;
        // The folder comes from the path of a default Script. Only the directory part is used, so
        // no such file has to exist.
        const QDir dir(QFileInfo(ScriptExt::path(Script{})).path());
        for (const QString& name : dir.entryList(QDir::Files))
            files.insert(name, bytesOf(dir.filePath(name)));
        return files;
    }

    // An ASSERT in a helper returns from the helper only, and needs it to return void; the calling
    // test continues with its next line.
    void openView() {
        view = push(new ScriptsView);
        ASSERT_TRUE(view);
    }
    EditorPage* editor() { return find<EditorPage>(QStringLiteral("ScriptEditor")); }
    // With an id the stored script is selected first and the edit button opens it; with nullopt
    // the add button is pressed, which is expected only while no row is selected.
    void openEditor(std::optional<qint64> id) {
        if (id)
            view->setSelectedId(*id);
        // The frames let the view exchange its add and edit buttons after the selection changed,
        // before one of them is looked up.
        drawFrames(5);
        QAbstractButton* action =
            find<QAbstractButton>(id ? QStringLiteral("scriptEdit") : QStringLiteral("scriptAdd"));
        ASSERT_NE(action, nullptr);
        click(action);
        ASSERT_TRUE(settle([&] { return editor() != nullptr; }));
        drawFrames(30);
    }
    void typeInEditor(const QString& keys) {
        editor()->editor()->setFocus();
        QTest::keyClicks(editor()->editor(), keys);
        drawFrames(5);
    }
    void pressSave() {
        ASSERT_NE(editor()->saveButton(), nullptr);
        click(editor()->saveButton());
    }
    void pressBack() {
        QAbstractButton* back = find<IconButton>(QStringLiteral("pageBack"));
        ASSERT_NE(back, nullptr);
        click(back);
    }
    // Gives the closing page up to 5000 ms and returns false if the editor is still there after
    // that.
    bool editorGone() {
        return settle([&] { return editor() == nullptr; }, 5000);
    }
};

// The first half leaves an untouched editor, the second one changes the text but leaves the title
// empty, so saving has to go through the name dialog.
TEST_F(ScriptsViewTest, ANewScriptStartsFromTheTemplateAndAsksForAName) {
    openView();
    EXPECT_TRUE(find<QWidget>(QStringLiteral("scriptsEmpty")));
    openEditor(std::nullopt);
    EXPECT_EQ(editor()->text(), QString::fromLatin1(ScriptsView::kTemplate));
    EXPECT_EQ(editor()->title(), QString());
    // Unchanged: leaving asks nothing.
    pressBack();
    EXPECT_TRUE(editorGone());
    EXPECT_EQ(dialogRoute(), nullptr);

    openEditor(std::nullopt);
    typeInEditor(QStringLiteral("/* mine */"));
    drawFrames(5);
    pressSave();
    // An empty title asks for a name; cancelling keeps the editor and writes nothing.
    ASSERT_NE(dialog<InputDialog>(), nullptr);
    answer(Answer::cancel);
    EXPECT_TRUE(editor());
    EXPECT_TRUE(scriptFiles().isEmpty());
    // The same editor is saved again without retyping, so the file checked at the end also shows
    // that the cancelled dialog lost no text.
    pressSave();
    submitInput(QStringLiteral("first"));
    ASSERT_TRUE(editorGone());
    // The record can reach the list later than the editor closes. The wait also makes sure the
    // list is not empty before its first element is taken.
    ASSERT_TRUE(settle([&] { return labels() == QStringList{QStringLiteral("first")}; }));
    const Script saved = scriptList().first();
    // Compared byte for byte: the typed text directly followed by the template, with nothing added
    // between or after them.
    EXPECT_EQ(bytesOf(ScriptExt::path(saved)), "/* mine */" + QByteArray(ScriptsView::kTemplate));
}

// The title and the text of a are both changed before saving under b's name, so a write to either
// file or either record would show against the snapshots.
TEST_F(ScriptsViewTest, ATakenNameChangesNoFileAndNoRecord) {
    const Script a =
        storeScript(QStringLiteral("a"), QStringLiteral("const main = (c) => c; // a"));
    const Script b =
        storeScript(QStringLiteral("b"), QStringLiteral("const main = (c) => c; // b"));
    openView();
    const auto filesBefore = scriptFiles();
    // Without two files here, the later comparison of the snapshots could also hold for an empty
    // folder.
    ASSERT_EQ(filesBefore.size(), 2);

    openEditor(a.id);
    EXPECT_EQ(editor()->text(), QStringLiteral("const main = (c) => c; // a"));
    retype(editor()->titleField(), QStringLiteral("b"));
    typeInEditor(QStringLiteral("/* changed */"));
    drawFrames(5);
    pressSave();
    ASSERT_TRUE(dialogSays(AppLocalizations().existsTip(AppLocalizations().name())));
    // Confirm only closes the message about the name; it does not save under the taken name.
    answer(Answer::confirm);
    EXPECT_TRUE(editor()) << "the editor keeps its text";
    EXPECT_EQ(scriptFiles(), filesBefore);
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // Its own unchanged name is accepted.
    retype(editor()->titleField(), QStringLiteral("a"));
    pressSave();
    ASSERT_TRUE(editorGone());
    EXPECT_TRUE(bytesOf(ScriptExt::path(a)).startsWith("/* changed */"));
    // The file of b is compared with the snapshot from before the first attempt, so neither save
    // may have touched it.
    EXPECT_EQ(bytesOf(ScriptExt::path(b)),
              filesBefore.value(QFileInfo(ScriptExt::path(b)).fileName()));
}

// The cases share one application and their order matters. The dismissal leaves the editor open
// for the second case, and the confirmed one comes last because it renames the stored script,
// after which typing "renamed" would no longer be a change.
TEST_F(ScriptsViewTest, LeavingAsksForATitleChangeAndADismissalStays) {
    const Script a = storeScript(QStringLiteral("a"), QStringLiteral("x"));
    openView();
    struct Case {
        const char* what;
        Answer answer;
        bool closes;
        QString storedLabel;
    };
    const Case cases[] = {
        {"dismissed", Answer::dismiss, false, QStringLiteral("a")},
        {"cancelled", Answer::cancel, true, QStringLiteral("a")},
        {"confirmed", Answer::confirm, true, QStringLiteral("renamed")},
    };
    for (const Case& c : cases) {
        // Only a case that closed the editor needs a new one; after the dismissal the open editor
        // is used again.
        if (!editor())
            openEditor(a.id);
        retype(editor()->titleField(), QStringLiteral("renamed"));
        pressBack();
        ASSERT_TRUE(dialogSays(AppLocalizations().saveChanges())) << c.what;
        answer(c.answer);
        if (c.closes)
            EXPECT_TRUE(editorGone()) << c.what;
        else
            EXPECT_TRUE(editor()) << c.what;
        // The outcome of the wait is not checked here. It only gives a rename time to reach the
        // list, and the next line then decides and prints the labels on failure.
        settle([&] { return labels().value(0) == c.storedLabel; }, 3000);
        EXPECT_EQ(labels(), QStringList{c.storedLabel}) << c.what;
        // Only the title was edited, so the file must hold the same single byte whichever answer
        // was given.
        EXPECT_EQ(bytesOf(ScriptExt::path(a)), QByteArray("x")) << c.what;
    }
}

// Script b is deleted twice. A temporary SQLite trigger first aborts the delete of the record with
// the message "kept"; once the trigger is dropped the same click goes through. Script a is there
// to show that only the selected script is taken.
TEST_F(ScriptsViewTest, DeleteTakesRowFileAndSelectionUnlessTheRecordStays) {
    const Script a = storeScript(QStringLiteral("a"), QStringLiteral("x"));
    const Script b = storeScript(QStringLiteral("b"), QStringLiteral("y"));
    openView();

    // The record's delete fails: the file stays with it.
    runTask(
        db().customStatement("CREATE TEMP TRIGGER keep_scripts BEFORE DELETE ON \"scripts\" "
                             "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    view->setSelectedId(b.id);
    drawFrames(5);
    click(find<QAbstractButton>(QStringLiteral("scriptDelete")));
    ASSERT_TRUE(dialogSays(AppLocalizations().deleteTip(AppLocalizations().script())));
    answer(Answer::confirm);
    // The text given to RAISE comes back as the error and is shown in a dialog, which the
    // following confirm closes.
    ASSERT_TRUE(settle([&] { return dialogSays(QStringLiteral("kept")); }));
    answer(Answer::confirm);
    EXPECT_TRUE(QFile::exists(ScriptExt::path(b)));
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    runTask(db().customStatement("DROP TRIGGER keep_scripts"));
    // The button is found without selecting b again, so the failed delete must have left the
    // selection in place.
    click(find<QAbstractButton>(QStringLiteral("scriptDelete")));
    answer(Answer::confirm);
    ASSERT_TRUE(settle([&] { return !QFile::exists(ScriptExt::path(b)); }));
    EXPECT_EQ(labels(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(view->selectedId(), std::nullopt);
    EXPECT_TRUE(QFile::exists(ScriptExt::path(a)));
    // The list has to drop the row's widget too, not only the record behind it.
    EXPECT_EQ(find<QWidget>(QStringLiteral("script_%1").arg(b.id)), nullptr);
}

TEST_F(ScriptsViewTest, TappingTheSelectedRowOrBackClearsTheSelection) {
    const Script a = storeScript(QStringLiteral("a"), QStringLiteral("x"));
    openView();
    // The row is looked up on every use, because a changed selection may rebuild the list and
    // leave an older pointer dangling.
    auto row = [&] { return find<CommonSelectedListItem>(QStringLiteral("script_%1").arg(a.id)); };
    ASSERT_TRUE(row());
    click(row()->card()->surface());
    EXPECT_EQ(view->selectedId(), a.id);
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("scriptEdit")));
    click(row()->card()->surface());
    EXPECT_EQ(view->selectedId(), std::nullopt);
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("scriptAdd")));
    // The third click selects the row again, so the back navigation below has a selection to
    // clear.
    click(row()->card()->surface());
    // Back with a selection only clears it.
    Navigator::back(window);
    drawFrames(20);
    EXPECT_EQ(view->selectedId(), std::nullopt);
    EXPECT_TRUE(view && view->isVisible());
}

// The bounds of the pixels near a colour inside an area of an image.
struct ScriptsColourBounds {
    // Starts as a null rectangle, which QRect::united treats as nothing, so the first matching
    // pixel alone sets the bounds.
    QRect bounds;
    int count = 0;
};
// The area may reach beyond the image; the pixels outside are skipped. Without a match the result
// is a null rectangle and a count of 0.
ScriptsColourBounds scriptsPixelsNear(const QImage& image, const QRect& area, QColor colour) {
    ScriptsColourBounds found;
    // QRect's bottom and right are the last pixels inside, hence the inclusive comparisons; with
    // "<" the last row and column would be missed.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QColor pixel = image.pixelColor(x, y);
            // Each channel may differ by up to 31, which admits softened edges: a red of 100
            // matches from 69 to 131.
            if (std::abs(pixel.red() - colour.red()) < 32 &&
                std::abs(pixel.green() - colour.green()) < 32 &&
                std::abs(pixel.blue() - colour.blue()) < 32) {
                // A hit at (12, 7) gives a 1x1 rectangle; another at (14, 9) widens it to 3x3 from
                // (12, 7).
                found.bounds = found.bounds.united(QRect(x, y, 1, 1));
                ++found.count;
            }
        }
    }
    return found;
}

TEST_F(ScriptsViewTest, TheRowsMarkIsDrawnWholeInTheMiddleOfItsPlace) {
    const Script a = storeScript(QStringLiteral("a"), QStringLiteral("x"));
    openView();
    auto row = [&] { return find<CommonSelectedListItem>(QStringLiteral("script_%1").arg(a.id)); };
    ASSERT_TRUE(row());
    click(row()->card()->surface());
    // The check box is awaited by its value, then further frames are drawn so that the picture is
    // taken of the finished state.
    ASSERT_TRUE(settle([&] { return row() && row()->checkBox()->value() == true; }));
    drawFrames(20);
    CommonSelectedListItem* selected = row();
    CommonCheckBox* box = selected->checkBox();
    const QImage image = selected->grab().toImage();
    // The grabbed image counts device pixels while widgets count logical ones. Every position,
    // size and tolerance below is therefore multiplied by this ratio: at 2, a box 20 wide covers
    // 40 pixels.
    const double ratio = image.devicePixelRatio();
    const QRect place(box->mapTo(selected, QPoint()) * ratio, box->size() * ratio);
    const QPointF middle = QRectF(place).center();
    const ColorRoles roles = AppTheme::of(box).colorScheme.roles;
    // The disc around the place, so one drawn beside it shows too.
    const ScriptsColourBounds disc =
        scriptsPixelsNear(image, place.adjusted(-place.width(), -8, place.width(), 8),
                          QColor::fromRgba(roles.primary));
    // Checked first, because the bounds mean nothing when no pixel matched.
    ASSERT_GT(disc.count, 100) << "no filled disc";
    EXPECT_TRUE(place.contains(disc.bounds)) << "the disc leaves its place";
    // The centre may be off by 1.5 logical pixels, which leaves room for rounding and soft edges.
    EXPECT_NEAR(QRectF(disc.bounds).center().x(), middle.x(), 1.5 * ratio);
    EXPECT_NEAR(QRectF(disc.bounds).center().y(), middle.y(), 1.5 * ratio);
    // Whole: as wide as it is high, neither side cut off.
    EXPECT_GE(disc.bounds.width(), 16 * ratio);
    // A disc cut off at one side would be narrower than high, or the reverse, by more than one
    // logical pixel.
    EXPECT_NEAR(disc.bounds.width(), disc.bounds.height(), 1 * ratio);
    // The mark, looked for inside the disc only (the card around may share its colour): whole
    // and in the middle.
    const int inset = qRound(3 * ratio);
    // The inset square lies wholly inside the round disc: for a disc 18 wide, 3 off each side
    // leaves a square of 12, whose corners are about 8.5 from the centre, within the radius of 9.
    // No pixel of the card behind can be counted.
    const ScriptsColourBounds mark =
        scriptsPixelsNear(image, disc.bounds.adjusted(inset, inset, -inset, -inset),
                          QColor::fromRgba(roles.onPrimary));
    ASSERT_GT(mark.count, 10) << "no mark";
    EXPECT_GE(mark.bounds.width(), 8 * ratio);
    EXPECT_NEAR(QRectF(mark.bounds).center().x(), middle.x(), 2 * ratio);
    saveScreenshot(QStringLiteral("views"), QStringLiteral("scripts_row_selected"), image);
}

}  // namespace
}  // namespace ostrune::test
