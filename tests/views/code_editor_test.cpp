// The code editor page in the real window: pushed as the script and profile screens push it,
// typed into, searched, imported into and left, with QTest input.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "app_window.h"
#include "common/async.h"
#include "l10n/app_localizations.h"
#include "loopback_http_server.h"
#include "platform/picker.h"
#include "views/editor/context_menu_controller.h"
#include "views/editor/editor_find.h"
#include "views/editor/editor_page.h"
#include "views/editor/find_panel.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/base_navigator.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/navigation/common_popup_menu.h"

namespace ostrune::test {
namespace {

// Drives the editor page inside a mounted window: the fixture pushes the page, records what it
// submits, asks and returns, and offers helpers that type, search and import. open must come
// before the helpers that use page. Work that finishes later is awaited with settle on a
// condition, while drawFrames lets layout and animation advance before the next check. The find
// engine's tests need none of this and call findMatches directly. This script is the default
// content, so "unchanged" in the tests means equal to it.
constexpr char kScript[] = "const main = (config) => {\n  return config;\n};\n";

QStringList labelsOf(const QList<ToolbarItem>& items) {
    QStringList labels;
    for (const ToolbarItem& item : items)
        labels << item.label;
    return labels;
}

// Takes the top level only and does not follow subItems, which is why entries inside a sub-menu
// are looked up with menuEntry instead.
QStringList labelsOf(const QList<PopupMenuItemData>& items) {
    QStringList labels;
    for (const PopupMenuItemData& item : items)
        labels << item.label;
    return labels;
}

// Shared by the page tests through aliases and derived structs. GoogleTest builds a new object for
// each test, so the counters and records below start empty without being reset.
class CodeEditorTest : public AppWindowFixture {
public:
    // One call of the save handler. The context is kept to be compared by address with the page.
    struct Submit {
        QWidget* context;
        QString title;
        QString text;
    };

    // Turns null by itself when the page is destroyed, so tests can wait for its end without
    // touching a dangling pointer.
    QPointer<EditorPage> page;
    // Carries the push result from the call to the waiting coroutine in open, and is empty again
    // when open returns.
    std::optional<PopResult<QString>> pushed;
    // Two levels with two meanings: the outer one is empty while the route is still open, the
    // inner one is empty when the page closed without a result.
    std::optional<std::optional<QString>> popped;
    QList<Submit> submits;
    int leaveAsks = 0;
    // Holds a value while a guard waits for its answer. A test that completes it must also reset
    // it, or TearDown would complete the same one a second time.
    std::optional<Completer<bool>> leaveAnswer;

    // The base comes first because mountAt relies on it. A failed assertion here makes GoogleTest
    // skip the test body, so tests need not check the mount themselves.
    void SetUp() override {
        AppWindowFixture::SetUp();
        ASSERT_TRUE(mountAt(QSize(1000, 700)));
    }

    // Goes the opposite way to SetUp: the guard is answered while the window still stands, and
    // with false, because true would start closing the page in the middle of the teardown.
    void TearDown() override {
        // An ask still open would hold the page's caller.
        if (leaveAnswer)
            leaveAnswer->complete(false);
        AppWindowFixture::TearDown();
    }

    // The script editor's parameters: JavaScript, import, an editable title, a recording save
    // handler and a guard whose answer the test gives.
    EditorPageProps scriptProps(QString title = QStringLiteral("script"),
                                QString content = QString::fromLatin1(kScript)) {
        EditorPageProps props;
        props.title = std::move(title);
        props.content = std::move(content);
        props.languages = {Language::javaScript};
        props.canImport = true;
        props.canEditTitle = true;
        // Captures the fixture, so these props must not outlive the test. No onLeave is set here:
        // a page opened with plain scriptProps closes without asking.
        props.onSubmit = [this](QWidget* context, const QString& t, const QString& text) {
            submits.append({context, t, text});
        };
        return props;
    }

    // Needs an open page. The current props are copied and only onLeave is exchanged, so title,
    // content and save handler stay as they were. Each ask counts itself and then puts a fresh
    // completer in place, which the test answers through leaveAnswer.
    void guardWithAnswer() {
        page->setProps([&] {
            EditorPageProps props = page->props();
            props.onLeave = [this](QWidget*, QString, QString) -> QCoro::Task<bool> {
                ++leaveAsks;
                leaveAnswer.emplace();
                return leaveAnswer->future();
            };
            return props;
        }());
        drawFrames(2);
    }

    // Pushes the page from the page in view, as its callers do, and waits until it is shown.
    EditorPage* open(EditorPageProps props) {
        // The page in view carries its label's enum name as object name, which makes it findable
        // as the context of the push. The navigator stands in when no such widget is found.
        const PageLabel label = rootContainer().read(currentPageLabelProvider);
        QWidget* context = find<QWidget>(enumName(label));
        if (!context)
            context = navigator();
        page = new EditorPage(std::move(props));
        pushed.emplace(BaseNavigator::push<QString>(context, page));
        // The lambda captures nothing and gets the fixture and the result as parameters.
        // Parameters are kept in the coroutine's frame, while captures would die with the
        // temporary lambda at the end of this statement, long before the route closes and popped
        // is written.
        detach(
            [](CodeEditorTest* self, PopResult<QString> result) -> QCoro::Task<> {
                auto waiting = std::move(result);
                auto value = co_await std::move(waiting);
                self->popped = value;
            }(this, std::move(*pushed)),
            QStringLiteral("test push"));
        pushed.reset();
        // Reported without ending the test, since the fatal ASSERT macros cannot be used in a
        // function that returns a value.
        if (!settle([&] { return page && page->isVisible(); }))
            ADD_FAILURE() << "the editor page never showed";
        // Lets the page's entrance run on before a test sends input or takes a picture.
        drawFrames(30);
        return page;
    }

    QsciScintilla* editor() const { return page->editor(); }

    // Types at the cursor, or over the selection if there is one, so callers set the position
    // first. The frame afterwards gives dependent widgets a chance to follow the text.
    void typeInEditor(const QString& keys) {
        editor()->setFocus();
        QTest::keyClicks(editor(), keys);
        drawFrames(1);
    }

    // True for a hidden page as well as for a destroyed one. Tests that need the object itself
    // gone wait for page.isNull() instead.
    bool pageGone() {
        return settle([&] { return !page || !page->isVisible(); }, 5000);
    }

    // The menu's entry by its label, sub-menus included.
    std::optional<PopupMenuItemData> menuEntry(const QString& label) {
        // A std::function, because the lambda has to call itself by name. The search goes depth
        // first, each item before its own sub-items, and returns a copy of the first match.
        std::function<std::optional<PopupMenuItemData>(const QList<PopupMenuItemData>&)> search =
            [&](const QList<PopupMenuItemData>& items) -> std::optional<PopupMenuItemData> {
            for (const PopupMenuItemData& item : items) {
                if (item.label == label)
                    return item;
                if (auto inner = search(item.subItems))
                    return inner;
            }
            return std::nullopt;
        };
        return search(page->menuItems());
    }

    // The dialog appears some time after the import handler starts, so it is polled for. The
    // assignment inside the condition keeps the pointer found last. It is null after five seconds
    // without a dialog, and callers have to check for that.
    InputDialog* urlDialog() {
        InputDialog* dialog = nullptr;
        settle([&] { return (dialog = find<InputDialog>()) != nullptr; }, 5000);
        drawFrames(20);
        return dialog;
    }

    // Types into the field rather than setting its text, so the dialog's checks run as they do for
    // a user. The assertion leaves only this helper: the calling test goes on after a failure.
    void submitUrl(const QString& url) {
        InputDialog* dialog = urlDialog();
        ASSERT_TRUE(dialog);
        dialog->field()->editor()->setFocus();
        QTest::keyClicks(dialog->field()->editor(), url);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        drawFrames(20);
    }

    // Calls the page's handler directly, which keeps the menu out of the search tests. The walk
    // opens the panel through the menu instead.
    FindPanel* openFind() {
        page->_handleSearch();
        drawFrames(5);
        return page->findPanel();
    }

    // Succeeds at once when no search is running, so it belongs after the input that starts one.
    // That is early enough because isSearching is already true when the key press returns, which
    // the test with the superseded search checks.
    bool searched() {
        return settle([&] { return !page->findController()->isSearching(); }, 10000);
    }
};

// Read-only against editable: the save button, the import entries, and what the selection
// toolbar offers for no selection, part of the text and all of it.
struct ModeCase {
    // Becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    bool editable;
    QStringList noSelection;
    QStringList partSelected;
    QStringList allSelected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ModeCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds the parameter through WithParamInterface, because CodeEditorTest already derives from
// ::testing::Test and TestWithParam would bring in a second copy of that base.
struct CodeEditorModeTest : CodeEditorTest, ::testing::WithParamInterface<ModeCase> {};

TEST_P(CodeEditorModeTest, TheSaveButtonImportAndToolbarFollowTheHandler) {
    const ModeCase& c = GetParam();
    EditorPageProps props = scriptProps();
    // The handler is the one difference between the two cases. canImport stays true in both, so
    // the missing import entries below show that a page without a handler does not offer them.
    if (!c.editable)
        props.onSubmit = nullptr;
    open(std::move(props));
    const AppLocalizations texts;
    EXPECT_EQ(page->readOnly(), !c.editable);
    EXPECT_EQ(page->saveButton() != nullptr, c.editable);
    EXPECT_EQ(find<IconButton>(QStringLiteral("save")) != nullptr, c.editable);
    // The order counts in this comparison. The two imports sit in the sub-menu of the last entry,
    // so they are absent here and are looked up through menuEntry.
    QStringList menu = {texts.search(), texts.undo(), texts.redo()};
    if (c.editable)
        menu << texts.externalFetch();
    EXPECT_EQ(labelsOf(page->menuItems()), menu);
    EXPECT_EQ(menuEntry(texts.importUrl()).has_value(), c.editable);
    EXPECT_EQ(menuEntry(texts.importFile()).has_value(), c.editable);

    // Typing does nothing to a read-only text.
    typeInEditor(QStringLiteral("x"));
    // One comparison for both cases: the text must differ exactly when the page is editable.
    EXPECT_EQ(page->text() != QString::fromLatin1(kScript), c.editable);
    // Takes the typed character back, so the positions below refer to the script as it was opened.
    editor()->undo();

    ContextMenuControllerImpl* toolbar = page->toolbarController();
    editor()->setCursorPosition(0, 0);
    EXPECT_EQ(labelsOf(toolbar->itemsFor(editor())), c.noSelection);
    // The arguments are line and index of the start, then of the end: columns 0 to 5 of the first
    // line are the word "const".
    editor()->setSelection(0, 0, 0, 5);
    EXPECT_EQ(labelsOf(toolbar->itemsFor(editor())), c.partSelected);
    editor()->selectAll();
    EXPECT_EQ(labelsOf(toolbar->itemsFor(editor())), c.allSelected);
}

// The labels are written out, so this table depends on the English texts. Paste and Cut need an
// editable page. Select all is offered for a part of the text but not once everything is selected.
INSTANTIATE_TEST_SUITE_P(
    CodeEditor, CodeEditorModeTest,
    ::testing::Values(ModeCase{"Editable",
                               true,
                               {"Paste"},
                               {"Copy", "Paste", "Cut", "Select all"},
                               {"Copy", "Paste", "Cut"}},
                      ModeCase{"ReadOnly", false, {}, {"Copy", "Select all"}, {"Copy"}}),
    [](const auto& info) { return std::string(info.param.name); });

using CodeEditorSaveTest = CodeEditorTest;

// Runs as one sequence on one page, and each part leaves the text or the title where the next one
// expects it. Reordering the parts changes what the save button is compared with.
TEST_F(CodeEditorSaveTest, SaveIsOnOnlyWhileTextOrTitleDiffer) {
    open(scriptProps());
    IconButton* save = page->saveButton();
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled()) << "at open";
    editor()->setCursorPosition(0, 0);
    typeInEditor(QStringLiteral("x"));
    EXPECT_TRUE(save->isEnabled()) << "after one character";
    QTest::keyClick(editor(), Qt::Key_Backspace);
    EXPECT_FALSE(save->isEnabled()) << "the text is back";

    // The same length, another character: the texts are compared.
    editor()->setSelection(0, 0, 0, 1);
    typeInEditor(QStringLiteral("K"));
    EXPECT_EQ(page->text().size(), QString::fromLatin1(kScript).size());
    EXPECT_TRUE(save->isEnabled()) << "one character replaced by another";
    editor()->setSelection(0, 0, 0, 1);
    // The text equals the original again, but by a further edit: the undo history has grown. A
    // button tied to that history instead of the text would stay on here.
    typeInEditor(QStringLiteral("c"));
    EXPECT_FALSE(save->isEnabled()) << "replaced back without undo";

    // The title counts too.
    page->titleField()->editor()->setFocus();
    // Focus alone does not say where the cursor is. End puts it behind the last letter, so the
    // title goes from "script" to "script2" and back.
    QTest::keyClick(page->titleField()->editor(), Qt::Key_End);
    QTest::keyClicks(page->titleField()->editor(), "2");
    EXPECT_TRUE(save->isEnabled());
    QTest::keyClick(page->titleField()->editor(), Qt::Key_Backspace);
    EXPECT_FALSE(save->isEnabled());

    // Saving hands over the page, the title and the text, and the page stays.
    editor()->setCursorPosition(3, 0);
    typeInEditor(QStringLiteral("// saved"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::mouseClick(save, Qt::LeftButton);
    drawFrames(5);
    ASSERT_EQ(submits.size(), 1);
    EXPECT_EQ(submits[0].context, page.data());
    EXPECT_EQ(submits[0].title, QStringLiteral("script"));
    EXPECT_EQ(submits[0].text, QString::fromLatin1(kScript) + QStringLiteral("// saved\n"));
    EXPECT_TRUE(page && page->isVisible());

    // A new text from the caller is the one compared with afterwards, and cannot be undone.
    EditorPageProps next = page->props();
    // The other props are copied from the page, so only the content is new to it.
    next.content = QStringLiteral("let a = 1;\n");
    page->setProps(next);
    drawFrames(3);
    EXPECT_EQ(page->text(), QStringLiteral("let a = 1;\n"));
    // With the old history kept, an undo would bring back a text that belongs to the earlier
    // content.
    EXPECT_FALSE(editor()->isUndoAvailable());
    EXPECT_FALSE(save->isEnabled());
    editor()->setCursorPosition(0, 0);
    typeInEditor(QStringLiteral("z"));
    EXPECT_TRUE(save->isEnabled());
}

using CodeEditorTitleTest = CodeEditorTest;

TEST_F(CodeEditorTitleTest, TypingStopsAtTwentyALongerTitleStaysWholeAndNoCounterShows) {
    open(scriptProps(QString()));
    QPlainTextEdit* field = page->titleField()->editor();
    field->setFocus();
    // Twenty-six letters are typed into an empty title. The first twenty end at "t", and the six
    // from "u" on are dropped.
    QTest::keyClicks(field, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(page->title(), QStringLiteral("abcdefghijklmnopqrst"));
    // A counter would read like "20/20", so a visible label with a slash in it is taken for one.
    for (QLabel* label : page->titleField()->findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible() && label->text().contains('/')) << "a counter shows";
}

TEST_F(CodeEditorTitleTest, AThirtyCharacterTitleIsKeptAndSavedUnchanged) {
    // Longer than typing allows, as a title stored earlier can be. The limit must apply to keys
    // only and not to a title that arrives through the props.
    const QString stored = QStringLiteral("a script named thirty long 123");
    ASSERT_EQ(stored.size(), 30);
    open(scriptProps(stored));
    EXPECT_EQ(page->title(), stored);
    // A title cut to twenty characters on display would differ from the one in the props and turn
    // saving on before the user did anything.
    ASSERT_FALSE(page->saveButton()->isEnabled()) << "showing the title changed nothing";
    editor()->setCursorPosition(0, 0);
    typeInEditor(QStringLiteral("x"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_EQ(submits.size(), 1);
    EXPECT_EQ(submits[0].title, stored);
}

TEST_F(CodeEditorTitleTest, WithoutEditingTheTitleCannotChange) {
    EditorPageProps props = scriptProps();
    props.canEditTitle = false;
    open(std::move(props));
    EXPECT_FALSE(page->titleField()->isEnabled());
    // A click and keys sent straight to the field are both tried, so the test does not rest on the
    // disabled look alone.
    QTest::mouseClick(page->titleField()->editor()->viewport(), Qt::LeftButton);
    QTest::keyClicks(page->titleField()->editor(), "more");
    EXPECT_EQ(page->title(), QStringLiteral("script"));
}

using CodeEditorPreviewTest = CodeEditorTest;

TEST_F(CodeEditorPreviewTest, TheCoverShowsUntilTheTextWhichCannotBeUndone) {
    // The content is left unset, which is different from an empty text: the page takes it as still
    // loading and shows the cover. These props are passed by copy and used again once the text is
    // there.
    EditorPageProps props;
    props.title = QStringLiteral("preview");
    props.languages = {Language::yaml};
    open(props);
    EXPECT_TRUE(page->isLoadingShown());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("editorLoading")));
    shot(QStringLiteral("code_editor_loading_cover"));
    props.content = QStringLiteral("mixed-port: 7890\nmode: rule\n");
    page->setProps(props);
    // Forty frames give the cover time to fade out, since it is expected to be gone from view and
    // not merely on its way.
    drawFrames(40);
    EXPECT_FALSE(page->isLoadingShown());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("editorLoading"))) << "faded away";
    EXPECT_EQ(page->text(), *props.content);
    EXPECT_FALSE(editor()->isUndoAvailable());
    EXPECT_FALSE(page->saveButton());
    // The same text again replaces nothing.
    editor()->setCursorPosition(1, 2);
    page->setProps(props);
    drawFrames(3);
    int line = 0;
    int index = 0;
    editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
}

// Imports: what the user does, what the text becomes and what the toast says.
struct ImportCase {
    const char* name;
    // Runs the import through its dialogs; the server and the home are the fixture's.
    std::function<void(CodeEditorTest&, LoopbackHttpServer&)> run;
    std::optional<QString> text;  // none: unchanged
    QString toastHas;             // empty: no toast
    // Checked only when toastHas is set as well. It names what the message must keep to itself,
    // such as the query of an address.
    QString toastHasNot;
};

void PrintTo(const ImportCase& c, std::ostream* os) {
    *os << c.name;
}

struct CodeEditorImportTest : CodeEditorTest, ::testing::WithParamInterface<ImportCase> {};

// The handler waits for the dialog that submitUrl fills in, so it is started detached. Awaiting it
// here would wait for an answer nobody gives.
void importUrl(CodeEditorTest& t, const QString& url) {
    detach(t.page->_handleImportFormUrl(), QStringLiteral("test import"));
    t.submitUrl(url);
}

// The answer is queued before the handler starts, so the replaced file dialog already has it when
// asked. The path is relative to the test's own home.
void importFile(CodeEditorTest& t, const QString& relative, const QByteArray& bytes) {
    t.writeFile(relative, bytes);
    t.fileDialogs->answers << t.home.file(relative);
    detach(t.page->_handleImportFormFile(), QStringLiteral("test import"));
}

TEST_P(CodeEditorImportTest, TheTextIsReplacedInOneStepOrStaysWithTheCause) {
    const ImportCase& c = GetParam();
    LoopbackHttpServer server;
    // Targets that begin with "/fine" get a proper reply. The others get a status line without a
    // number, so the connection succeeds and the download still fails.
    server.setHandler([](const SeenRequest& request) {
        if (request.target.startsWith("/fine"))
            return CannedReply{.body = "fetched: text\n"};
        return CannedReply{.raw = QByteArray("HTTP/1.1 oops\r\n\r\n")};
    });
    open(scriptProps());
    c.run(*this, server);
    const QString expected = c.text.value_or(QString::fromLatin1(kScript));
    // The result is not checked, as the expectations below report a timeout in more detail. For
    // the cancelled dialogs the condition holds from the start, and the frames after it give an
    // unwanted change or toast the time to appear.
    settle([&] { return page->text() == expected && (c.toastHas.isEmpty() || !toasts.isEmpty()); },
           5000);
    drawFrames(10);
    EXPECT_EQ(page->text(), expected);
    if (c.toastHas.isEmpty()) {
        EXPECT_TRUE(toasts.isEmpty()) << toasts.join('|').toStdString();
    } else {
        // Fatal, because the first toast is read right after it.
        ASSERT_EQ(toasts.size(), 1) << toasts.join('|').toStdString();
        EXPECT_TRUE(toasts[0].contains(c.toastHas)) << toasts[0].toStdString();
        if (!c.toastHasNot.isEmpty())
            EXPECT_FALSE(toasts[0].contains(c.toastHasNot)) << toasts[0].toStdString();
    }
    if (c.text) {
        // One step back restores the text as it was, with the cursor at the start.
        int line = -1;
        // Starts at -1 like the line, so a call that wrote nothing could not pass for position 0.
        int index = -1;
        editor()->getCursorPosition(&line, &index);
        EXPECT_EQ(line, 0);
        EXPECT_EQ(index, 0);
        // A single undo has to be enough. If clearing and inserting were separate steps, it would
        // stop at an empty text.
        editor()->undo();
        EXPECT_EQ(page->text(), QString::fromLatin1(kScript));
    }
}

INSTANTIATE_TEST_SUITE_P(
    CodeEditor, CodeEditorImportTest,
    ::testing::Values(
        ImportCase{"UrlFine",
                   [](CodeEditorTest& t, LoopbackHttpServer& s) {
                       importUrl(t, s.url(QStringLiteral("/fine")));
                   },
                   QStringLiteral("fetched: text\n"),
                   {},
                   {}},
        ImportCase{"UrlFailing",
                   [](CodeEditorTest& t, LoopbackHttpServer& s) {
                       // The target does not start with "/fine", so the download fails. The toast
                       // has to name the host, which helps the user, and leave out the query,
                       // which can carry a token.
                       importUrl(t, s.url(QStringLiteral("/sub?token=secret")));
                   },
                   std::nullopt, QStringLiteral("127.0.0.1"), QStringLiteral("secret")},
        ImportCase{"Ftp",
                   [](CodeEditorTest& t, LoopbackHttpServer&) {
                       importUrl(t, QStringLiteral("ftp://127.0.0.1/profile.yaml"));
                   },
                   std::nullopt,
                   QStringLiteral("https"),
                   {}},
        ImportCase{"UrlDialogCancelled",
                   [](CodeEditorTest& t, LoopbackHttpServer&) {
                       // Starts the handler without importUrl, because that helper would submit
                       // the dialog and this case has to press its first button.
                       detach(t.page->_handleImportFormUrl(), QStringLiteral("test import"));
                       InputDialog* dialog = t.urlDialog();
                       ASSERT_TRUE(dialog);
                       QTest::mouseClick(dialog->firstButton(), Qt::LeftButton);
                   },
                   std::nullopt,
                   {},
                   {}},
        ImportCase{"FileFine",
                   [](CodeEditorTest& t, LoopbackHttpServer&) {
                       // The bytes C3 A9 are the UTF-8 form of U+00E9, so the expected text has
                       // one character where the file has two bytes.
                       importFile(t, QStringLiteral("downloads/a.js"), "// from a file \xC3\xA9\n");
                   },
                   QStringLiteral("// from a file \u00E9\n"),
                   {},
                   {}},
        ImportCase{"FileNotUtf8",
                   [](CodeEditorTest& t, LoopbackHttpServer&) {
                       // In UTF-8 the byte E9 opens a sequence of three bytes, and the newline
                       // behind it cannot continue one. The file is therefore refused as a whole,
                       // and the text stays.
                       importFile(t, QStringLiteral("downloads/latin1.js"), "caf\xE9\n");
                   },
                   std::nullopt,
                   AppLocalizations().invalidUtf8File(),
                   {}},
        ImportCase{"FileAboveTheLimit",
                   [](CodeEditorTest& t, LoopbackHttpServer&) {
                       // Sparse: nothing of it is written to the disk.
                       t.writeFile(QStringLiteral("downloads/huge.js"), "x");
                       const QString path = t.home.file(QStringLiteral("downloads/huge.js"));
                       QFile file(path);
                       ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                       // One byte above the limit is the smallest size that has to be refused, so
                       // this also catches a comparison that is off by one.
                       ASSERT_TRUE(file.resize(Picker::kMaxPickedBytes + 1));
                       file.close();
                       t.fileDialogs->answers << path;
                       detach(t.page->_handleImportFormFile(), QStringLiteral("test import"));
                   },
                   std::nullopt,
                   QStringLiteral("too large"),
                   {}},
        ImportCase{"FileDialogCancelled",
                   [](CodeEditorTest& t, LoopbackHttpServer&) {
                       // An answer without a path stands for a dialog the user closed. It differs
                       // from an empty list of answers, which would mean that no dialog was
                       // expected.
                       t.fileDialogs->answers << std::nullopt;
                       detach(t.page->_handleImportFormFile(), QStringLiteral("test import"));
                   },
                   std::nullopt,
                   {},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST_F on the parameterized fixture: it runs once and has no parameter, so it must not
// call GetParam.
TEST_F(CodeEditorImportTest, TheUrlDialogRefusesEmptyAndNonUrlValues) {
    open(scriptProps());
    detach(page->_handleImportFormUrl(), QStringLiteral("test import"));
    InputDialog* dialog = urlDialog();
    ASSERT_TRUE(dialog);
    const AppLocalizations texts;
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    drawFrames(10);
    EXPECT_TRUE(find<InputDialog>()) << "closed with an empty value";
    // No button is pressed after typing, so the error has to appear from the change of the text
    // alone.
    QTest::keyClicks(dialog->field()->editor(), "not a url");
    drawFrames(2);
    EXPECT_EQ(dialog->field()->errorText(), texts.urlTip(texts.value()));
    // Selecting all and deleting leads back to an empty field, and the message has to change from
    // the address tip to the empty one.
    QTest::keyClick(dialog->field()->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(dialog->field()->editor(), Qt::Key_Backspace);
    drawFrames(2);
    EXPECT_EQ(dialog->field()->errorText(), texts.emptyTip(texts.value()));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    drawFrames(10);
    EXPECT_TRUE(find<InputDialog>());
    // Closes the dialog so that the detached import is not left waiting when the fixture is taken
    // down.
    QTest::mouseClick(dialog->firstButton(), Qt::LeftButton);
    drawFrames(20);
}

TEST_F(CodeEditorImportTest, APageClosedWhileTheDownloadRunsIsLeftAlone) {
    LoopbackHttpServer server;
    // The delay keeps the download running while the page is closed.
    server.answer(CannedReply{.body = "late", .delayMs = 700});
    open(scriptProps());
    importUrl(*this, server.url(QStringLiteral("/slow")));
    // Waits until the server has seen the request. Closing the page earlier could end the import
    // before the download began, and the case meant here would not occur.
    ASSERT_TRUE(settle([&] { return !server.requests().isEmpty(); }, 5000));
    navigator()->popUntilFirst();
    Navigator* own = Navigator::of(page);
    if (own)
        own->pop();
    ASSERT_TRUE(settle([&] { return page.isNull(); }, 5000)) << "the page stayed";
    // The answer arrives for nobody.
    settle([] { return false; }, 1200);
    // The wait of 1200 ms outlasts the reply's delay of 700 ms, so a message about the finished
    // download would have been recorded by now.
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join('|').toStdString();
}

// The find engine by itself: matches as the editor counts them.
struct FindCase {
    const char* name;
    // Filled by position in the table: the pattern, then whether case counts, then whether it is
    // an expression. The two switches are off when left out.
    FindQuery query;
    // Kept as UTF-8 bytes, since the matches are byte offsets into exactly this text.
    QByteArray text;
    // Start and end of each match, the end not included: {4, 5} is one byte long.
    QList<FindMatch> matches;
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

// Needs no window, so it derives from TestWithParam directly and skips the cost of mounting one.
struct CodeEditorFindEngineTest : ::testing::TestWithParam<FindCase> {};

TEST_P(CodeEditorFindEngineTest, FindsEveryNonEmptyMatchAndEnds) {
    const FindCase& c = GetParam();
    EXPECT_EQ(findMatches(c.text, c.query), c.matches);
}

// After a match the search goes on at its end: "aa" in "aaa" gives {0, 2}, and the one letter left
// is too short. With "a*" on "baab" the empty match at 0 is dropped, {1, 3} is kept, and the empty
// ones behind it are dropped too. The emoji takes two UTF-16 units but four bytes, so a step past
// an empty match must not land between the two units, and the "x" behind it is at {4, 5}.
INSTANTIATE_TEST_SUITE_P(
    CodeEditor, CodeEditorFindEngineTest,
    ::testing::Values(
        FindCase{"NoMatch", {QStringLiteral("zz")}, "abc", {}},
        FindCase{"EmptyPattern", {QString()}, "abc", {}},
        FindCase{"IgnoringCase", {QStringLiteral("a")}, "a b A", {{0, 1}, {4, 5}}},
        FindCase{"WithCase", {QStringLiteral("A"), true}, "a b A", {{4, 5}}},
        FindCase{"NotOverlapping", {QStringLiteral("aa")}, "aaa", {{0, 2}}},
        // Offsets of the UTF-8 text: "é" is two bytes, "😀" four.
        FindCase{
            "Utf8Offsets", {QStringLiteral("x")}, "\xC3\xA9x\xF0\x9F\x98\x80x", {{2, 3}, {7, 8}}},
        FindCase{"Expression", {QStringLiteral("a+"), false, true}, "baaca", {{1, 3}, {4, 5}}},
        FindCase{"EmptyMatchesSkipped", {QStringLiteral("a*"), false, true}, "baab", {{1, 3}}},
        FindCase{"StartAnchorOnly", {QStringLiteral("^"), false, true}, "abc\ndef", {}},
        FindCase{"EmptyMatchBesideASurrogatePair",
                 {QStringLiteral("x*"), false, true},
                 "\xF0\x9F\x98\x80x",
                 {{4, 5}}},
        FindCase{"InvalidExpression", {QStringLiteral("(a"), false, true}, "(a", {}},
        FindCase{"ExpressionIgnoringCase",
                 {QStringLiteral("b."), false, true},
                 "Bx by",
                 {{0, 2}, {3, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodeEditorFindEngineStopTest, ACancelledSearchStopsEarly) {
    const QByteArray text = QByteArray("a").repeated(100000);
    // Set before the search starts, so the outcome does not depend on timing. The plain search may
    // still return some matches, only not all 100000, while the expression has to return none.
    std::atomic_bool cancelled = true;
    EXPECT_LT(findMatches(text, {QStringLiteral("a")}, &cancelled).size(), 100000);
    EXPECT_LT(findMatches(text, {QStringLiteral("a*"), false, true}, &cancelled).size(), 1);
}

using CodeEditorFindTest = CodeEditorTest;

TEST_F(CodeEditorFindTest, ThePanelCountsSelectsAndMovesWithEnter) {
    open(scriptProps(QStringLiteral("find"), QStringLiteral("a banana\nA cat\n")));
    FindPanel* panel = openFind();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->height(), FindPanel::kWideHeight);
    EXPECT_TRUE(panel->input()->hasFocus());
    const QString none = AppLocalizations().none();

    QTest::keyClicks(panel->input(), "zz");
    ASSERT_TRUE(searched());
    EXPECT_EQ(panel->resultLabel()->text(), none);
    EXPECT_FALSE(panel->previousButton()->isEnabled());
    EXPECT_FALSE(panel->nextButton()->isEnabled());
    // Remembered so that Enter without a match can be shown to leave the selection alone.
    const QString before = editor()->selectedText();
    QTest::keyClick(panel->input(), Qt::Key_Return);
    EXPECT_EQ(editor()->selectedText(), before) << "Enter without a result moved";

    panel->input()->clear();
    QTest::keyClicks(panel->input(), "a");
    ASSERT_TRUE(searched());
    // "a", "banana" has three, "A" ignoring case and "cat": six.
    EXPECT_EQ(page->findController()->matches().size(), 6);
    EXPECT_TRUE(panel->nextButton()->isEnabled());
    // The current match is chosen from the cursor, so it goes back to the start before the next
    // pattern is typed.
    editor()->setCursorPosition(0, 0);
    panel->input()->clear();
    QTest::keyClicks(panel->input(), "an");
    ASSERT_TRUE(searched());
    // "an" starts at columns 3 and 5 of "a banana". From the start of the text the first of them
    // is the current one.
    EXPECT_EQ(panel->resultLabel()->text(), QStringLiteral("1/2"));
    QTest::keyClick(panel->input(), Qt::Key_Return);
    EXPECT_EQ(panel->resultLabel()->text(), QStringLiteral("2/2"));
    EXPECT_TRUE(panel->input()->hasFocus()) << "Enter keeps the focus";
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("an"));
    int from = 0, fromIndex = 0, to = 0, toIndex = 0;
    editor()->getSelection(&from, &fromIndex, &to, &toIndex);
    // Column 5 is the second "an". Both matches read the same, so the selected text alone could
    // not tell whether Enter had moved.
    EXPECT_EQ(fromIndex, 5);
    QTest::mouseClick(panel->nextButton(), Qt::LeftButton);
    EXPECT_EQ(panel->resultLabel()->text(), QStringLiteral("1/2")) << "round at the end";
    QTest::mouseClick(panel->previousButton(), Qt::LeftButton);
    EXPECT_EQ(panel->resultLabel()->text(), QStringLiteral("2/2"));

    // The case switch.
    panel->input()->clear();
    QTest::keyClicks(panel->input(), "A");
    ASSERT_TRUE(searched());
    EXPECT_EQ(page->findController()->matches().size(), 6);
    // No key is pressed after the click, so the switch itself has to start the search again. With
    // case counting, only the "A" of the second line is left.
    QTest::mouseClick(panel->caseToggle(), Qt::LeftButton);
    ASSERT_TRUE(searched());
    EXPECT_TRUE(panel->caseToggle()->isChecked());
    EXPECT_EQ(panel->resultLabel()->text(), QStringLiteral("1/1"));

    // Expressions, one that matches the empty text, and an invalid one.
    QTest::mouseClick(panel->caseToggle(), Qt::LeftButton);
    // The case switch went off just before, so "a*" ignores case again and finds the same six
    // letters, each as a match of its own.
    QTest::mouseClick(panel->regexToggle(), Qt::LeftButton);
    panel->input()->clear();
    QTest::keyClicks(panel->input(), "a*");
    ASSERT_TRUE(searched()) << "an empty match hung the search";
    EXPECT_EQ(page->findController()->matches().size(), 6);
    panel->input()->clear();
    QTest::keyClicks(panel->input(), "^");
    ASSERT_TRUE(searched());
    EXPECT_EQ(panel->resultLabel()->text(), none);
    panel->input()->clear();
    QTest::keyClicks(panel->input(), "(a");
    ASSERT_TRUE(searched());
    EXPECT_EQ(panel->resultLabel()->text(), none);
    EXPECT_FALSE(find<InputDialog>());

    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    drawFrames(3);
    EXPECT_FALSE(panel->isVisible());
    // The height is checked apart from the visibility, because a hidden panel that still asked for
    // room would leave a gap at the editor.
    EXPECT_EQ(panel->preferredHeight(), 0);
}

TEST_F(CodeEditorFindTest, ANewerPatternSupersedesTheSearchRunning) {
    // Long enough that the first search is still on its way when the second pattern comes.
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("alpha beta gamma %1\n").arg(i);
    open(scriptProps(QStringLiteral("big"), text));
    FindPanel* panel = openFind();
    QList<qsizetype> shown;
    // Records the size of each result that is announced, so a late result of the first pattern
    // would show as an additional entry.
    QObject::connect(page->findController(), &EditorFindController::resultChanged, page,
                     [&] { shown << page->findController()->matches().size(); });
    QTest::keyClicks(panel->input(), "a");
    // If the search had already ended here, nothing would be superseded and the rest would pass
    // without proving anything.
    EXPECT_TRUE(page->findController()->isSearching());
    // setText changes the pattern in one step. Typed keys would start a search for each character
    // and blur which result belongs to which pattern.
    panel->input()->setText(QStringLiteral("gamma 19999"));
    ASSERT_TRUE(searched());
    // "gamma 19999" and "gamma 199990" to "gamma 199999".
    ASSERT_EQ(shown.size(), 1) << "the older result showed";
    EXPECT_EQ(shown.front(), 11);
}

// The guard on leaving, through the back button.
using CodeEditorLeaveTest = CodeEditorTest;

TEST_F(CodeEditorLeaveTest, WithoutAGuardThePageCloses) {
    open(scriptProps());
    QAbstractButton* back = find<IconButton>(QStringLiteral("pageBack"));
    ASSERT_TRUE(back);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(pageGone());
}

TEST_F(CodeEditorLeaveTest, FalseStaysTrueClosesWithoutAResultAndTheGuardHearsTheTexts) {
    open(scriptProps());
    QString heardTitle;
    QString heardText;
    // Set up here and not through guardWithAnswer, because this guard also has to note the title
    // and the text it is given.
    page->setProps([&] {
        EditorPageProps props = page->props();
        props.onLeave = [&](QWidget* context, QString title, QString text) -> QCoro::Task<bool> {
            EXPECT_EQ(context, page.data());
            heardTitle = title;
            heardText = text;
            ++leaveAsks;
            leaveAnswer.emplace();
            return leaveAnswer->future();
        };
        return props;
    }());
    // Typed after the props were set, so the guard can hear this text only if the page passes the
    // editor's current content and not that of the props.
    typeInEditor(QStringLiteral("x"));
    QTest::mouseClick(find<IconButton>(QStringLiteral("pageBack")), Qt::LeftButton);
    EXPECT_EQ(leaveAsks, 1);
    EXPECT_EQ(heardTitle, QStringLiteral("script"));
    EXPECT_EQ(heardText, page->text());
    leaveAnswer->complete(false);
    // Emptied after each answer, so TearDown finds nothing left to complete.
    leaveAnswer.reset();
    drawFrames(20);
    EXPECT_TRUE(page && page->isVisible());

    QTest::mouseClick(find<IconButton>(QStringLiteral("pageBack")), Qt::LeftButton);
    EXPECT_EQ(leaveAsks, 2);
    leaveAnswer->complete(true);
    leaveAnswer.reset();
    EXPECT_TRUE(pageGone());
    // popped is written by the coroutine started in open, which can resume later than the page
    // disappears.
    ASSERT_TRUE(settle([&] { return popped.has_value(); }, 5000));
    EXPECT_EQ(*popped, std::nullopt) << "closed with a result";
}

TEST_F(CodeEditorLeaveTest, TwoBackRequestsWhileAskingAskOnce) {
    open(scriptProps());
    guardWithAnswer();
    QAbstractButton* back = find<IconButton>(QStringLiteral("pageBack"));
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(back, Qt::LeftButton);
    // Escape is a second way to ask for leaving, so the one pending question has to hold off both
    // the button and the key.
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_EQ(leaveAsks, 1);
    leaveAnswer->complete(true);
    leaveAnswer.reset();
    EXPECT_TRUE(pageGone());
    // A request that was merely queued instead of dropped would have its turn in these frames, and
    // the count below would rise.
    drawFrames(30);
    EXPECT_EQ(leaveAsks, 1);
}

TEST_F(CodeEditorLeaveTest, APageGoneWhileAskingPopsNothingMore) {
    open(scriptProps());
    guardWithAnswer();
    Navigator* own = Navigator::of(page);
    ASSERT_TRUE(own);
    // The number of routes without the page. The page is removed directly while its guard still
    // waits, and the later true must not pop again, which would take away the route beneath it.
    const qsizetype below = own->routes().size() - 1;
    QTest::mouseClick(find<IconButton>(QStringLiteral("pageBack")), Qt::LeftButton);
    own->pop();
    ASSERT_TRUE(settle([&] { return page.isNull(); }, 5000));
    leaveAnswer->complete(true);
    leaveAnswer.reset();
    drawFrames(30);
    EXPECT_EQ(own->routes().size(), below);
}

// The walk a person takes, with pictures: the script editor as its screen pushes it, then the
// preview of a profile.
struct CodeEditorWalkTest : CodeEditorTest {
    // Holds the letter "a" three times, once per line, which the search counts in the walk rely
    // on. It is plain ASCII, so an index into the QString is also a byte position in the editor.
    QString opened = QStringLiteral("// a\nconst b = 'a';\nprint('a');\n");

    // The script editor's guard: close when nothing changed, otherwise ask.
    EditorPageProps walkProps() {
        EditorPageProps props = scriptProps(QStringLiteral("rules.js"), opened);
        // Unlike the guard of guardWithAnswer this is a coroutine, as it has to wait for the
        // dialog. The question is counted even when the text is unchanged and no dialog appears.
        props.onLeave = [this](QWidget*, QString, QString text) -> QCoro::Task<bool> {
            ++leaveAsks;
            if (text == opened)
                co_return true;
            auto asking = globalState().showMessage(styledText(AppLocalizations().saveChanges()));
            const std::optional<bool> answer = co_await std::move(asking);
            // The result says whether to leave. A confirmed dialog gives true and keeps the page,
            // so the user can save. False, or no answer at all, closes it.
            co_return answer != true;
        };
        return props;
    }

    // Opens the menu with the real button and presses the entry (inside a sub-menu too).
    void pressMenu(const QString& label, const QString& subMenu = {}) {
        QAbstractButton* more = find<IconButton>(QStringLiteral("more"));
        ASSERT_TRUE(more);
        QTest::mouseClick(more, Qt::LeftButton);
        drawFrames(30);
        // Only visible entries count, so an entry of a sub-menu is found after its parent was
        // pressed and not before. This is why the lookup is a lambda that runs again for each
        // step.
        auto entry = [&](const QString& text) -> PopupMenuEntry* {
            for (PopupMenuEntry* e : window->findChildren<PopupMenuEntry*>()) {
                if (e->isVisible() && e->item().label == text)
                    return e;
            }
            return nullptr;
        };
        if (!subMenu.isEmpty()) {
            PopupMenuEntry* parent = entry(subMenu);
            ASSERT_TRUE(parent);
            QTest::mouseClick(parent, Qt::LeftButton);
            drawFrames(30);
        }
        PopupMenuEntry* target = entry(label);
        ASSERT_TRUE(target) << label.toStdString();
        ASSERT_TRUE(target->isEnabled()) << label.toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
        drawFrames(30);
    }

    // The middle of the text at the editor position, in the viewport.
    QPoint pointAt(long position) {
        // These messages leave their first argument unused and take the position as the second.
        // The position counts bytes, so an index taken from a QString fits only while the text
        // before it is ASCII.
        const int x = static_cast<int>(
            editor()->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position));
        const int y = static_cast<int>(
            editor()->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position));
        const int line =
            static_cast<int>(editor()->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
        return {x + 3, y + line / 2};
    }

    // Drags over the word at position, as a person selects it with the mouse.
    void selectWordAt(long position) {
        // The last argument limits the word to word characters. Callers pass a position inside the
        // word, since one at its edge could also belong to what stands before it.
        const long from = editor()->SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION,
                                                  static_cast<unsigned long>(position), 1L);
        const long to = editor()->SendScintilla(QsciScintillaBase::SCI_WORDENDPOSITION,
                                                static_cast<unsigned long>(position), 1L);
        QWidget* viewport = editor()->viewport();
        // Takes back the three pixels that pointAt adds, so the drag begins and ends on the edges
        // of the word and not inside a letter.
        const QPoint start = pointAt(from) - QPoint(3, 0);
        const QPoint end = pointAt(to) - QPoint(3, 0);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        // A step on the way makes this a drag with movement rather than a press followed by a jump
        // to the end.
        QTest::mouseMove(viewport, (start + end) / 2);
        QTest::mouseMove(viewport, end);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
        drawFrames(5);
    }

    // The context menu event is separate from the press of the right button, so it is sent
    // directly, with both the local and the global position it has to carry.
    void rightClickAt(long position) {
        const QPoint point = pointAt(position);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                editor()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(editor()->viewport(), &event);
        drawFrames(5);
    }

    void pressToolbar(const QString& label) {
        QWidget* toolbar = page->toolbarController()->entry();
        ASSERT_TRUE(toolbar);
        for (QAbstractButton* button : toolbar->findChildren<QAbstractButton*>()) {
            if (button->text() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                drawFrames(5);
                // Leaves right after the click. The toolbar closes after its action, so the list
                // of its buttons must not be used any further.
                return;
            }
        }
        ADD_FAILURE() << "no " << label.toStdString() << " on the toolbar";
    }

    // Counts what is visible, since a dialog can still be a child of the window when it is no
    // longer shown.
    int dialogsShown() {
        int shown = 0;
        for (CommonDialog* dialog : window->findChildren<CommonDialog*>())
            shown += dialog->isVisible() ? 1 : 0;
        return shown;
    }
};

TEST_F(CodeEditorWalkTest, TheScriptEditor) {
    LoopbackHttpServer server;
    server.answer(CannedReply{.body = "// fetched\nconst fetched = true;\n"});
    open(walkProps());
    const AppLocalizations texts;
    IconButton* save = page->saveButton();
    shot(QStringLiteral("code_editor_javascript"));

    // Typing turns saving on, deleting it again off.
    editor()->setCursorPosition(3, 0);
    typeInEditor(QStringLiteral("x"));
    EXPECT_TRUE(save->isEnabled());
    QTest::keyClick(editor(), Qt::Key_Backspace);
    EXPECT_FALSE(save->isEnabled());

    // The title takes twenty characters.
    QPlainTextEdit* title = page->titleField()->editor();
    title->setFocus();
    QTest::keyClick(title, Qt::Key_End);
    // "rules.js" has eight characters, so twelve more fit: "-and-much-mo".
    QTest::keyClicks(title, QStringLiteral("-and-much-more-text"));
    EXPECT_EQ(page->title(), QStringLiteral("rules.js-and-much-mo"));
    // Selecting all lets the typed name replace the long one. The title equals the opened one
    // again, which turns saving off.
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title, QStringLiteral("rules.js"));
    EXPECT_FALSE(save->isEnabled());

    // Search from the menu: three matches, Enter to the second.
    editor()->setCursorPosition(0, 0);
    pressMenu(texts.search());
    FindPanel* panel = page->findPanel();
    ASSERT_TRUE(panel->isVisible());
    QTest::keyClicks(panel->input(), "a");
    ASSERT_TRUE(searched());
    EXPECT_EQ(panel->resultLabel()->text(), QStringLiteral("1/3"));
    QTest::keyClick(panel->input(), Qt::Key_Return);
    EXPECT_EQ(panel->resultLabel()->text(), QStringLiteral("2/3"));
    shot(QStringLiteral("code_editor_find_wide"));
    QTest::mouseClick(panel->regexToggle(), Qt::LeftButton);
    // The input still holds "a", so this key makes the pattern "a*". Each of the three letters
    // stands alone, so the count stays at three.
    QTest::keyClicks(panel->input(), "*");
    ASSERT_TRUE(searched()) << "\"a*\" did not end";
    EXPECT_EQ(page->findController()->matches().size(), 3);
    shot(QStringLiteral("code_editor_find_regex"));
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    drawFrames(5);

    // Import from the loopback server; one undo from the menu brings the text back.
    pressMenu(texts.importUrl(), texts.externalFetch());
    submitUrl(server.url(QStringLiteral("/script.js")));
    ASSERT_TRUE(settle([&] { return page->text().startsWith(QStringLiteral("// fetched")); }));
    drawFrames(10);
    EXPECT_TRUE(save->isEnabled());
    shot(QStringLiteral("code_editor_imported"));
    pressMenu(texts.undo());
    EXPECT_EQ(page->text(), opened);
    EXPECT_FALSE(save->isEnabled());
    pressMenu(texts.redo());
    EXPECT_TRUE(page->text().startsWith(QStringLiteral("// fetched")));
    // Back to the opened text, which the file import below starts from and has to restore with its
    // own undo.
    pressMenu(texts.undo());

    // Import a file through the file dialog.
    writeFile(QStringLiteral("downloads/picked.js"), "// picked\n");
    fileDialogs->answers << home.file(QStringLiteral("downloads/picked.js"));
    pressMenu(texts.importFile(), texts.externalFetch());
    ASSERT_TRUE(settle([&] { return page->text() == QStringLiteral("// picked\n"); }));
    pressMenu(texts.undo());
    ASSERT_EQ(page->text(), opened);

    // A word selected with the mouse: the toolbar over it.
    const long print = page->text().indexOf(QStringLiteral("print"));
    // The word starts at 20, behind the 5 characters of the first line and the 15 of the second,
    // newlines included. 21 is therefore inside it.
    selectWordAt(print + 1);
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("print"));
    ASSERT_TRUE(page->toolbarController()->isShown());
    EXPECT_EQ(page->toolbarController()->labels(),
              QStringList({texts.copy(), texts.paste(), texts.cut(), texts.selectAll()}));
    const QRect toolbar = page->toolbarController()->entry()->geometry();
    // The toolbar's geometry is relative to its parent, and the word is mapped to the window. The
    // two can be compared because the toolbar is placed in the window itself.
    const QPoint word = editor()->viewport()->mapTo(window, pointAt(print));
    EXPECT_LT(toolbar.bottom(), word.y()) << "not above the selection";
    shot(QStringLiteral("code_editor_toolbar"));
    // Emptied first, so an earlier content of the clipboard cannot pass for the copied word.
    QApplication::clipboard()->clear();
    pressToolbar(texts.copy());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("print"));
    EXPECT_FALSE(page->toolbarController()->isShown()) << "stays after its action";
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("print")) << "the click lost the selection";

    // Cut, then Paste at a right click, then Select all.
    selectWordAt(print + 1);
    pressToolbar(texts.cut());
    EXPECT_FALSE(page->text().contains(QStringLiteral("print")));
    // The cut left everything before the word in place, so its old index is where it was taken
    // out, and pasting there restores the text exactly.
    rightClickAt(print);
    ASSERT_TRUE(page->toolbarController()->isShown());
    EXPECT_EQ(page->toolbarController()->labels(), QStringList({texts.paste()}));
    pressToolbar(texts.paste());
    EXPECT_EQ(page->text(), opened);
    selectWordAt(print + 1);
    pressToolbar(texts.selectAll());
    EXPECT_EQ(editor()->selectedText(), opened);
    // A click outside the editor takes the toolbar away.
    selectWordAt(print + 1);
    ASSERT_TRUE(page->toolbarController()->isShown());
    QTest::mouseClick(page->titleField()->editor()->viewport(), Qt::LeftButton);
    EXPECT_FALSE(page->toolbarController()->isShown());

    // Back twice with a change: one question; Cancel closes the page.
    editor()->setCursorPosition(0, 0);
    // Makes the text differ from the opened one. Without a change the guard would let the page
    // close without a question.
    typeInEditor(QStringLiteral("y"));
    QAbstractButton* back = find<IconButton>(QStringLiteral("pageBack"));
    ASSERT_TRUE(back);
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(back, Qt::LeftButton);
    drawFrames(30);
    EXPECT_EQ(leaveAsks, 1);
    EXPECT_EQ(dialogsShown(), 1);
    shot(QStringLiteral("code_editor_leave_question"));
    QPushButton* cancel = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text() == texts.cancel())
            cancel = button;
    }
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(pageGone());
    // The save button was not pressed in this walk, so a submit here would mean that leaving had
    // saved by itself.
    EXPECT_TRUE(submits.isEmpty());
}

TEST_F(CodeEditorWalkTest, TheFindPanelInTheMobileView) {
    // Resized before the page is opened, so the panel is laid out for the narrow view from the
    // beginning.
    resize(QSize(420, 760));
    open(walkProps());
    FindPanel* panel = openFind();
    EXPECT_TRUE(panel->isMobile());
    EXPECT_EQ(panel->height(), FindPanel::kMobileHeight);
    QTest::keyClicks(panel->input(), "a");
    ASSERT_TRUE(searched());
    drawFrames(10);
    // The result and the buttons above, the input below.
    EXPECT_LT(panel->resultLabel()->geometry().bottom(),
              panel->input()->mapTo(panel, QPoint(0, 0)).y());
    shot(QStringLiteral("code_editor_find_mobile"));
}

TEST_F(CodeEditorWalkTest, TheProfilePreview) {
    EditorPageProps props;
    props.title = QStringLiteral("subscription");
    props.languages = {Language::yaml};
    open(props);
    EXPECT_TRUE(page->isLoadingShown());
    props.content = QStringLiteral(
        "# generated\nmixed-port: 7890\nallow-lan: false\nmode: rule\nproxies:\n"
        "  - {name: \"Tokyo 01\", type: ss, server: 127.0.0.1, port: 8001}\n"
        "proxy-groups:\n  - name: Proxy\n    type: select\n    proxies: [\"Tokyo 01\"]\n"
        "rules:\n  - MATCH,Proxy\n");
    page->setProps(props);
    drawFrames(40);
    EXPECT_FALSE(page->isLoadingShown());
    EXPECT_FALSE(editor()->isUndoAvailable());
    shot(QStringLiteral("code_editor_yaml"));
    // The first "rule" is the value of mode. The one in "rules:" comes later and is not what
    // indexOf returns.
    const long mode = page->text().indexOf(QStringLiteral("rule"));
    selectWordAt(mode + 1);
    ASSERT_TRUE(page->toolbarController()->isShown());
    const AppLocalizations texts;
    // The preview has no save handler, so the two actions that change the text, Paste and Cut, are
    // missing.
    EXPECT_EQ(page->toolbarController()->labels(), QStringList({texts.copy(), texts.selectAll()}));
    shot(QStringLiteral("code_editor_yaml_toolbar"));
}

struct CodeEditorThemeTest : CodeEditorWalkTest, ::testing::WithParamInterface<ThemeMode> {
    void SetUp() override {
        // Stored before the base class mounts the window, so the theme under test is in place when
        // the window first reads its configuration.
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        config.themeProps.themeMode = GetParam();
        storeConfig(config.toJson());
        CodeEditorWalkTest::SetUp();
    }
};

TEST_P(CodeEditorThemeTest, TheEditorFindAndToolbarFollowTheTheme) {
    const bool dark = GetParam() == ThemeMode::dark;
    open(walkProps());
    FindPanel* panel = openFind();
    QTest::keyClicks(panel->input(), "a");
    ASSERT_TRUE(searched());
    const long print = page->text().indexOf(QStringLiteral("print"));
    selectWordAt(print + 1);
    ASSERT_TRUE(page->toolbarController()->isShown());
    // The theme is part of the picture's name, so the two runs do not overwrite each other.
    const QImage image =
        shot(QStringLiteral("code_editor_%1").arg(dark ? QStringLiteral("dark") : "light"));
    // The editor's paper is the theme's surface.
    QWidget* viewport = editor()->viewport();
    // Near the lower right corner, 30 pixels in and 10 up. The text is three short lines at the
    // top, so this point shows bare paper and no letters.
    const QPoint inside =
        viewport->mapTo(window, QPoint(viewport->width() - 30, viewport->height() - 10));
    // The point is in logical pixels and the image in device pixels, hence the factor. Lightness
    // runs from 0 to 255, and the wide gap between 80 and 200 lets the exact colours change
    // without failing the test.
    const int lightness = QColor(image.pixel(inside * image.devicePixelRatio())).lightness();
    if (dark)
        EXPECT_LT(lightness, 80);
    else
        EXPECT_GT(lightness, 200);
}

INSTANTIATE_TEST_SUITE_P(CodeEditor, CodeEditorThemeTest,
                         ::testing::Values(ThemeMode::light, ThemeMode::dark),
                         [](const auto& info) { return enumName(info.param).toStdString(); });

}  // namespace
}  // namespace ostrune::test
