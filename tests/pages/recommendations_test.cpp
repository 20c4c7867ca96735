// The recommendations page in the running application under Xvfb: the list as stored, the
// editor's checks and where a saved entry goes, deleting, the open button of an address that
// cannot be opened, and pictures of the page and the editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app_window.h"
#include "l10n/app_localizations.h"
#include "pages/recommendations/recommendation_editor.h"
#include "pages/recommendations/recommendations_view.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "theme/app_theme.h"
#include "theme/tooltip_text.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/material/text_field.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune::test {
namespace {

// The texts are decoded as UTF-8. An omitted remark becomes an empty string, which is what makes a
// row's subtitle the address alone.
RecommendationItem entry(const char* name, const char* url, const char* remark = "") {
    return RecommendationItem{QString::fromUtf8(name), QString::fromUtf8(url),
                              QString::fromUtf8(remark)};
}

// Three entries; the last was stored before addresses were checked and cannot be opened.
QList<RecommendationItem> storedEntries() {
    // The order matters, because the tests pick rows by index: 0 has a remark, 1 has none, and 2
    // has an address that is not http or https.
    return {entry("星云机场", "https://nebula.example/signup", "新用户首月半价"),
            entry("蓝鲸加速", "https://bluewhale.example"),
            entry("旧文件站", "ftp://files.example/list", "来自旧设置")};
}

// Drives the page through real mouse and key events, then compares two views of the outcome: what
// the provider holds and what the rows show. The rows follow the provider with a delay, so tests
// wait before reading them.
class RecommendationsTest : public AppWindowFixture {
public:
    // The configuration is stored before mounting so that the application starts from it. The page
    // is then chosen through the provider and waited for, with 20 more frames to let the change of
    // page finish. Returns null when mounting fails or the page never appears, so callers check
    // it. The view belongs to the application and is gone after an unmount.
    RecommendationsView* openPage(QSize size, ThemeMode mode = ThemeMode::light,
                                  QList<RecommendationItem> items = storedEntries()) {
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        config.themeProps.themeMode = mode;
        config.beginnerHomeProps.recommendations = std::move(items);
        storeConfig(config.toJson());
        if (!mountAt(size))
            return nullptr;
        rootContainer().read(currentPageLabelProvider.notifier())->set(PageLabel::recommendations);
        settle([&] { return find<RecommendationsView>() != nullptr; });
        drawFrames(20);
        return find<RecommendationsView>();
    }

    // Reads the provider's state and not the widgets, so it is current right after a click, even
    // while the rows still show the old list.
    QList<RecommendationItem> stored() const {
        return rootContainer().read(beginnerHomeProvider).recommendations;
    }

    // A null widget fails the test but returns only from this helper, so the caller carries on.
    // The frames drawn afterwards let the effects of the press reach the screen.
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        drawFrames(20);
    }

    // Finds a widget by type and object name anywhere below the row. An index past the end gives
    // null, as does a missing name; a negative index is not handled and must not be passed.
    template <typename T>
    T* inRow(RecommendationsView* page, int index, const char* name) {
        const QList<QWidget*> rows = page->rows();
        if (index >= rows.size())
            return nullptr;
        return rows.at(index)->findChild<T*>(QString::fromLatin1(name));
    }

    // A row without a title widget yields "?" instead of being skipped, so positions and the count
    // still match the rows.
    QStringList titles(RecommendationsView* page) {
        QStringList out;
        for (QWidget* row : page->rows()) {
            auto* title = row->findChild<TooltipText*>(QStringLiteral("recommendationTitle"));
            out << (title ? title->element().data : QStringLiteral("?"));
        }
        return out;
    }

    // Opens the editor (new entry without index) and waits until it is in view.
    _RecommendationEditor* openEditor(RecommendationsView* page, std::optional<int> index) {
        // If the row or its button is missing, click() records the failure and the wait below ends
        // without an editor, giving null.
        if (index)
            click(inRow<IconButton>(page, *index, "editRecommendation"));
        else
            click(page->addButton());
        settle([&] { return find<_RecommendationEditor>() != nullptr; });
        drawFrames(30);
        return find<_RecommendationEditor>();
    }

    // Clears the field before typing, so the new text replaces the old one. Nothing is trimmed
    // here: spaces reach the field as given, which the saving test relies on.
    void retype(TextField* field, const QString& text) {
        field->editor()->selectAll();
        QTest::keyClick(field->editor(), Qt::Key_Delete);
        // Typed as one key press carrying the text: the key tables know no Chinese.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(field->editor(), &press);
        drawFrames(2);
    }

    // The editor may outlive the click that closes it, so this waits for it to leave the widget
    // tree and reports whether it did. Pointers to the editor are dead after that.
    bool editorClosed() {
        return settle([&] { return find<_RecommendationEditor>() == nullptr; });
    }
};

TEST_F(RecommendationsTest, RowsShowTheStoredListAndAnUnopenableAddressIsDisabled) {
    RecommendationsView* page = openPage({1000, 700});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->scaffold()->view().title, QStringLiteral("推荐"));
    EXPECT_EQ(page->addButton()->toolTip(), QStringLiteral("新增推荐"));
    EXPECT_EQ(titles(page), (QStringList{"星云机场", "蓝鲸加速", "旧文件站"}));
    // A missing subtitle comes back as an empty string, so the comparison fails without a crash.
    const auto subtitle = [&](int index) {
        auto* text = inRow<TooltipText>(page, index, "recommendationSubtitle");
        return text ? text->element().data : QString();
    };
    EXPECT_EQ(subtitle(0), QStringLiteral("https://nebula.example/signup · 新用户首月半价"));
    EXPECT_EQ(subtitle(1), QStringLiteral("https://bluewhale.example")) << "no remark, no dot";

    auto* good = inRow<IconButton>(page, 0, "openRecommendation");
    auto* ftp = inRow<IconButton>(page, 2, "openRecommendation");
    ASSERT_TRUE(good && ftp);
    EXPECT_TRUE(good->isEnabled());
    EXPECT_EQ(good->toolTip(), QStringLiteral("打开"));
    EXPECT_FALSE(ftp->isEnabled()) << "opening a link takes http and https only";
    // Only the presence of some explanation is required, not its wording.
    EXPECT_FALSE(ftp->toolTip().isEmpty());

    // The open button asks first.
    const QString asking = AppLocalizations().externalLink();
    click(good);
    // The result of the wait is ignored because the next line checks the same condition and, on
    // failure, lists the texts that were found.
    settle([&] { return topRouteTexts().contains(asking); });
    EXPECT_TRUE(topRouteTexts().contains(asking)) << topRouteTexts().join('|').toStdString();
}

TEST_F(RecommendationsTest, SavingChecksOnSaveTrimsAndPlacesTheEntry) {
    RecommendationsView* page = openPage({1000, 700});
    ASSERT_NE(page, nullptr);

    _RecommendationEditor* editor = openEditor(page, std::nullopt);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->nameField()->text().isEmpty());
    // Typing alone shows no error; saving shows each failing field's own.
    retype(editor->nameField(), QStringLiteral("   "));
    // The name is three spaces, which count as empty once trimmed. The address is well formed but
    // has the wrong scheme, so both fields fail for different reasons.
    retype(editor->urlField(), QStringLiteral("ftp://files.example"));
    EXPECT_FALSE(editor->nameField()->hasError() || editor->urlField()->hasError());
    click(editor->saveButton());
    EXPECT_EQ(editor->nameField()->errorText(), QStringLiteral("请输入名称"));
    EXPECT_EQ(editor->urlField()->errorText(), QStringLiteral("请输入有效网址"));
    // Comparing the whole list also shows that no existing entry was touched by the refused save.
    EXPECT_EQ(stored(), storedEntries()) << "nothing stored until every check passes";
    shot(QStringLiteral("recommendation_editor_errors_wide_light"));

    retype(editor->nameField(), QStringLiteral("  新机场 "));
    retype(editor->urlField(), QStringLiteral(" https://new.example/a "));
    retype(editor->remarkField(), QStringLiteral(" 备注 "));
    // The same editor is used again: a refused save leaves it open, and the corrected fields now
    // pass.
    click(editor->saveButton());
    ASSERT_TRUE(editorClosed());
    // This list is carried through the rest of the test, so the edit further down is checked
    // against the result of this addition.
    QList<RecommendationItem> expected = storedEntries();
    expected << entry("新机场", "https://new.example/a", "备注");
    EXPECT_EQ(stored(), expected) << "a new entry goes last, trimmed";
    EXPECT_TRUE(toasts.contains(QStringLiteral("已保存推荐")));
    // The store is already updated, but the rows are rebuilt later. Reading the last title too
    // early would give the old third entry.
    settle([&] { return page->rows().size() == 4; });
    EXPECT_EQ(titles(page).last(), QStringLiteral("新机场"));

    // An edit starts from the entry and keeps its place.
    editor = openEditor(page, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("蓝鲸加速"));
    EXPECT_EQ(editor->urlField()->text(), QStringLiteral("https://bluewhale.example"));
    // Only the name is retyped; the address must come through the save unchanged, which the
    // comparison with the full list confirms.
    retype(editor->nameField(), QStringLiteral("蓝鲸加速 Pro"));
    click(editor->saveButton());
    ASSERT_TRUE(editorClosed());
    expected[1].name = QStringLiteral("蓝鲸加速 Pro");
    EXPECT_EQ(stored(), expected);
    // value(1) gives an empty string when the row is missing, so polling is harmless while the
    // rows are being rebuilt.
    settle([&] { return titles(page).value(1) == QStringLiteral("蓝鲸加速 Pro"); });
    EXPECT_EQ(titles(page).size(), 4);
}

TEST_F(RecommendationsTest, DeletingRemovesAtOnceDownToAnEmptyPage) {
    // Two equal entries show that deletion goes by position: removing by equality would take both,
    // and the stored count would drop to 0 instead of 1.
    QList<RecommendationItem> twins = {entry("同名", "https://same.example"),
                                       entry("同名", "https://same.example")};
    RecommendationsView* page = openPage({1000, 700}, ThemeMode::light, twins);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->rows().size(), 2) << "equal entries are both kept";
    click(inRow<IconButton>(page, 0, "deleteRecommendation"));
    EXPECT_EQ(stored().size(), 1);
    EXPECT_TRUE(toasts.contains(QStringLiteral("已删除推荐")));
    // The second click needs the rebuilt row. Without this wait it could land on a button of the
    // list as it was before the first deletion.
    settle([&] { return page->rows().size() == 1; });
    click(inRow<IconButton>(page, 0, "deleteRecommendation"));
    EXPECT_TRUE(stored().isEmpty());
    settle([&] { return page->rows().isEmpty(); });
    EXPECT_TRUE(page->rows().isEmpty());
    EXPECT_TRUE(page->addButton()->isVisible()) << "only the add action is left";
}

TEST_F(RecommendationsTest, LongAndMarkupTextsStayPlainAndElided) {
    // The first title would lose its tags if it were read as rich text. The second has 1000
    // characters and a remark of 300, far too long for a window 500 px wide.
    QList<RecommendationItem> odd = {
        entry("<b>粗体</b> & <i>x</i>", "https://markup.example"),
        RecommendationItem{QString(1000, u'长'), QStringLiteral("https://long.example"),
                           QString(300, u'注')}};
    RecommendationsView* page = openPage({500, 800}, ThemeMode::light, odd);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(titles(page).first(), QStringLiteral("<b>粗体</b> & <i>x</i>"));
    auto* longTitle = inRow<TooltipText>(page, 1, "recommendationTitle");
    ASSERT_NE(longTitle, nullptr);
    EXPECT_TRUE(longTitle->isCut());
    // The long text has to be cut within the row; if it set the row's width instead, the row would
    // grow past the window.
    EXPECT_LE(page->rows().at(1)->width(), 500);
    shot(QStringLiteral("recommendations_odd_texts_narrow"));
}

// The name serves both as the trace label of a failing case and as the ending of its two picture
// files, so it has to be unique.
struct ScreenCase {
    const char* name;
    QSize size;
    ThemeMode mode;
};

TEST_F(RecommendationsTest, Screenshots) {
    const ScreenCase cases[] = {
        {"narrow_light", {500, 800}, ThemeMode::light},
        {"narrow_dark", {500, 800}, ThemeMode::dark},
        {"wide_light", {1000, 700}, ThemeMode::light},
        {"wide_dark", {1000, 700}, ThemeMode::dark},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case mounts the application anew with its own size and theme, which is why the
        // pass ends with an unmount. A failed assertion leaves the test at once and skips the
        // remaining cases.
        RecommendationsView* page = openPage(c.size, c.mode);
        ASSERT_NE(page, nullptr);
        shot(QStringLiteral("recommendations_") + QString::fromLatin1(c.name));
        // The rows are made before the page stands in the window: they follow its theme.
        auto* title = inRow<TooltipText>(page, 0, "recommendationTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->element().style.color, AppTheme::of(page).textTheme.titleMedium.color);
        _RecommendationEditor* editor = openEditor(page, 0);
        ASSERT_NE(editor, nullptr);
        // An address without a scheme is refused as well, so the picture shows the editor with an
        // error in it.
        retype(editor->urlField(), QStringLiteral("nebula.example"));
        click(editor->saveButton());
        EXPECT_EQ(editor->urlField()->errorText(), QStringLiteral("请输入有效网址"));
        // The condition is never true, so this runs for its full limit of 400 and lets the error's
        // appearance come to rest before the picture is taken.
        settle([] { return false; }, 400);
        shot(QStringLiteral("recommendation_editor_") + QString::fromLatin1(c.name));
        // From here on page, title and editor are dangling; the next pass fetches its own.
        unmount();
    }
}

}  // namespace
}  // namespace ostrune::test
