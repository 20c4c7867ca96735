// The logs page in the real window: its filters, the throttled transfer of new lines, following
// the newest line, and the export through the save dialog.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextEdit>

#include "app_window.h"
#include "common/app_path.h"
#include "views/logs/log_item.h"
#include "views/logs/logs_view.h"
#include "widgets/card/common_chip.h"
#include "widgets/list/live_list_view.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/material/icon_button.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/status/null_status.h"

namespace ostrune::test {
namespace {

// Drives the mounted log page from both ends: the fixture puts log lists straight into the
// provider, moves a clock the test controls, draws frames, and then reads the page's shown lines,
// its widgets and its build count. Lists are given oldest first and the page shows them newest
// first, so the expected orders below are reversed. A test opens the page first, because the
// helpers read it through the stored pointer. After that setLogs() replaces the list and
// transfer() lets the page take it over; without the second step the page still shows the old
// lines.
Log line(LogLevel level, const QString& payload, int second = 0) {
    // The second is padded to two digits, so 7 gives 10:00:07. Nothing checks the range, and
    // callers with many lines pass i % 60.
    return Log{.logLevel = level,
               .payload = payload,
               .dateTime = QStringLiteral("2026-01-01 10:00:%1").arg(second, 2, 10, QChar('0'))};
}

class LogsPageTest : public AppWindowFixture {
public:
    // Null until open() succeeds; shownPayloads() dereferences it unchecked.
    LogsView* page = nullptr;

    void SetUp() override {
        AppWindowFixture::SetUp();
        // Runs after the base setup and before any mount, because open() is what starts the window
        // on the stored configuration.
        storeSettings(ThemeMode::dark);
    }
    // Builds a whole configuration from defaults each time, so a second call replaces the first
    // one instead of editing it.
    void storeSettings(ThemeMode mode) {
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        config.appSettingProps.openLogs = true;
        config.themeProps.themeMode = mode;
        storeConfig(config.toJson());
    }

    // Gives null when the mount, the navigation or the lookup fails, which is why tests wrap the
    // call in ASSERT_TRUE.
    LogsView* open(QSize size = QSize(1000, 700)) {
        if (!mountAt(size) || !goTo(PageLabel::logs))
            return nullptr;
        page = find<LogsView>();
        return page;
    }
    Logs& logs() { return *rootContainer().read(logsProvider.notifier()); }
    // Replaces the whole history, it does not append; a test that adds a line keeps its own list
    // and passes all of it again.
    void setLogs(const QList<Log>& list, qsizetype capacity = 1000) {
        logs().set(FixedList<Log>(capacity, list));
    }
    // Past the throttle and the frame after it.
    void transfer() {
        // Steps a full window, so a throttle started by an earlier setLogs() is due by now,
        // however late within the window the last line came.
        clock.advance(std::chrono::milliseconds(LogsView::kThrottleMs));
        drawFrames(4);
    }
    // Moves the time without calling drawFrames(), so a test can stop inside the throttle window
    // and look at the build count there.
    void advanceMs(int ms) {
        clock.advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    }
    // The labels and text views of the route on top, dialogs included.
    QStringList onTop() const {
        QStringList texts = topRouteTexts();
        // A route may have no view yet; then only the texts gathered above are returned.
        if (Route* top = navigator()->topRoute(); top && top->view()) {
            for (QTextEdit* view : top->view()->findChildren<QTextEdit*>())
                texts << view->toPlainText();
        }
        return texts;
    }
    // Keeps the page's own order, newest first, so comparisons check the order as well as the
    // content.
    QStringList shownPayloads() const {
        QStringList out;
        for (const Log& log : page->shown())
            out << log.payload;
        return out;
    }
};

TEST_F(LogsPageTest, FiltersByQueryAndLevelChips) {
    ASSERT_TRUE(open());
    // The last entry is the newest, so "tick" has to come out first.
    const QList<Log> list{line(LogLevel::info, "started"), line(LogLevel::warning, "slow dns"),
                          line(LogLevel::error, "Warning: disk full"),
                          line(LogLevel::info, "connected"), line(LogLevel::debug, "tick")};
    setLogs(list);
    transfer();
    ASSERT_EQ(page->shown().size(), 5);
    // Newest on top.
    EXPECT_EQ(page->shown().first().payload, "tick");

    struct Case {
        const char* name;
        QString query;
        QStringList keywords;
        QStringList shown;
    };
    // Each case passes the full query and the full keyword list, so nothing carries over from the
    // case before. "WARN" finds "Warning: disk full" by its payload although it is an error, and
    // "slow dns" by its level alone. Keywords must all match, and a line has one level, so info
    // and error together leave nothing.
    const Case cases[] = {
        {"upper-case query: payloads in any case and every warning line",
         "WARN",
         {},
         {"Warning: disk full", "slow dns"}},
        {"a level chip", "", {"info"}, {"connected", "started"}},
        {"chip and query together", "conn", {"info"}, {"connected"}},
        {"two level chips hide everything", "", {"info", "error"}, {}},
        {"removing one shows the other's lines", "", {"error"}, {"Warning: disk full"}},
        {"a query nothing matches", "nothing here", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->_onSearch(c.query);
        page->_onKeywordsUpdate(c.keywords);
        // No transfer() is needed here: the filter works on lines the page already has.
        drawFrames(2);
        EXPECT_EQ(shownPayloads(), c.shown);
        // Exactly one of the empty view and the list is visible, whether the history or the filter
        // is what leaves nothing to show.
        EXPECT_EQ(page->emptyView()->isVisible(), c.shown.isEmpty());
        EXPECT_EQ(page->list()->isVisible(), !c.shown.isEmpty());
    }
}

TEST_F(LogsPageTest, TypingInTheBarsSearchFiltersInTheLightTheme) {
    // Overwrites the dark configuration from SetUp(), and has to come before open(), which mounts
    // the window.
    storeSettings(ThemeMode::light);
    ASSERT_TRUE(open());
    setLogs({line(LogLevel::info, "started"), line(LogLevel::warning, "slow dns"),
             line(LogLevel::error, "dial failed"), line(LogLevel::debug, "tick")});
    transfer();
    shot(QStringLiteral("logs_page_light"));
    QAbstractButton* searchButton = nullptr;
    // The search button is found by exclusion: a visible icon button of the bar that is not the
    // export button. With several candidates the last one wins.
    for (auto* button : page->scaffold()->barSlot()->findChildren<IconButton*>()) {
        if (button != page->exportButton() && button->isVisible())
            searchButton = button;
    }
    ASSERT_TRUE(searchButton);
    QTest::mouseClick(searchButton, Qt::LeftButton);
    drawFrames(10);
    // An ASSERT, because the next line types into the search field.
    ASSERT_TRUE(page->scaffold()->isSearch());
    QTest::keyClicks(page->scaffold()->searchInput(), QStringLiteral("WARN"));
    drawFrames(10);
    EXPECT_EQ(page->state().query, "WARN");
    // The payload has no "warn" in it, so this line is found by its level.
    EXPECT_EQ(shownPayloads(), QStringList{"slow dns"});
    shot(QStringLiteral("logs_page_light_search"));
    // The history is emptied while the query is still in force, and only then is the search
    // closed, so the empty view is seen under the ordinary bar.
    setLogs({});
    transfer();
    page->scaffold()->handleExitSearching();
    drawFrames(10);
    EXPECT_TRUE(page->emptyView()->isVisible());
    shot(QStringLiteral("logs_page_light_empty"));
}

TEST_F(LogsPageTest, TappingALevelChipAddsItAsAKeywordAndFilters) {
    ASSERT_TRUE(open());
    setLogs(
        {line(LogLevel::info, "one"), line(LogLevel::error, "two"), line(LogLevel::info, "three")});
    transfer();
    // Rows count from the newest, so the three lines are "three", "two", "one" and the error line
    // is row 1.
    auto* row = qobject_cast<LogItem*>(page->list()->rowWidget(1));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->log().payload, "two");
    QTest::mouseClick(row->levelChip(), Qt::LeftButton, {}, row->levelChip()->rect().center());
    drawFrames(4);
    // The tap goes through the scaffold's keywords, the same list the bar shows, and the filter
    // follows from there.
    EXPECT_EQ(page->scaffold()->keywords(), QList<QString>{"error"});
    EXPECT_EQ(shownPayloads(), QStringList{"two"});
    // A second tap adds nothing.
    row = qobject_cast<LogItem*>(page->list()->rowWidget(0));
    // The row was looked up anew because the filter moved "two" from row 1 to row 0.
    ASSERT_TRUE(row);
    QTest::mouseClick(row->levelChip(), Qt::LeftButton, {}, row->levelChip()->rect().center());
    drawFrames(4);
    EXPECT_EQ(page->scaffold()->keywords(), QList<QString>{"error"});
}

TEST_F(LogsPageTest, RowsShowPlainTextAndCutHugePayloads) {
    ASSERT_TRUE(open());
    const QString huge(1'000'000, QChar('x'));
    // The huge line is given last, so it is row 0 and the markup line row 1.
    setLogs({line(LogLevel::info, "<b>not bold</b>\nsecond line"), line(LogLevel::error, huge)});
    transfer();
    auto* bigRow = qobject_cast<LogItem*>(page->list()->rowWidget(0));
    auto* markupRow = qobject_cast<LogItem*>(page->list()->rowWidget(1));
    ASSERT_TRUE(bigRow && markupRow);
    EXPECT_EQ(markupRow->payloadLabel()->textFormat(), Qt::PlainText);
    // The tags must come back as typed; a label left to detect rich text would take them as
    // formatting.
    EXPECT_EQ(markupRow->payloadLabel()->text(), "<b>not bold</b>\nsecond line");
    EXPECT_TRUE(markupRow->payloadLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // One character more than the limit, not a million: the label never receives the full payload.
    EXPECT_EQ(bigRow->payloadLabel()->text().size(), LogItem::kMaxShownPayload + 1);
    // The row stays within the list's width.
    EXPECT_LE(bigRow->width(), page->list()->viewport()->width());
    // A loose ceiling, since even the cut text wraps over many lines; it guards against a row as
    // tall as the whole payload.
    EXPECT_LT(bigRow->height(), page->list()->viewport()->height() * 40);
    shot(QStringLiteral("logs_page_huge_payload"));
}

TEST_F(LogsPageTest, NewLinesArriveThroughOneTrailingThrottle) {
    ASSERT_TRUE(open());
    setLogs({});
    transfer();
    // The second round leaves no throttle window open, so the count taken below starts from a
    // quiet page.
    transfer();
    ASSERT_TRUE(page->shown().isEmpty());
    EXPECT_TRUE(page->emptyView()->isVisible());

    // Ten lines within 100 ms: one rebuild, 300 ms after the first.
    const int before = page->builds();
    // Builds are compared with the count taken before, because opening the page has already built
    // it.
    QList<Log> list;
    for (int i = 0; i < 10; ++i) {
        list << line(LogLevel::info, QStringLiteral("line %1").arg(i), i);
        setLogs(list);
        advanceMs(10);
    }
    // The loop used 100 ms, so this stops 10 ms before the end of the window: with 300 ms, at 290
    // after the first line.
    advanceMs(LogsView::kThrottleMs - 100 - 10);
    EXPECT_EQ(page->builds(), before) << "shown before the window ended";
    // These frames carry the page over the last 10 ms and into the one rebuild.
    drawFrames(4);
    EXPECT_EQ(page->builds(), before + 1);
    // All ten lines arrive, so the transfer takes the list as it is when the window ends, not as
    // it was when it began.
    EXPECT_EQ(page->shown().size(), 10);

    // A line 350 ms later opens a new window.
    advanceMs(350);
    list << line(LogLevel::info, "late");
    setLogs(list);
    transfer();
    EXPECT_EQ(page->builds(), before + 2);
    EXPECT_EQ(page->shown().first().payload, "late");

    // An equal list gives nothing.
    setLogs(list);
    // Setting an equal list must not cost a rebuild, even after a full window and its frames.
    transfer();
    EXPECT_EQ(page->builds(), before + 2);

    // A profile switch replaces the history with an empty list of capacity 500.
    setLogs({}, 500);
    transfer();
    EXPECT_TRUE(page->shown().isEmpty());
    EXPECT_TRUE(page->emptyView()->isVisible());
    shot(QStringLiteral("logs_page_empty"));
}

TEST_F(LogsPageTest, APageGoneBeforeTheThrottleFiresDoesNothing) {
    ASSERT_TRUE(open());
    // A second view beside the mounted page, listening to the same logs. The mounted page stays
    // alive and shows that the transfer still took place.
    QPointer<LogsView> view = new LogsView(page);
    view->show();
    setLogs({line(LogLevel::info, "a")});
    // Only 10 ms into the window, so the second view is deleted with its transfer still pending.
    advanceMs(10);
    delete view.data();
    transfer();
    EXPECT_EQ(shownPayloads(), QStringList{"a"});
}

TEST_F(LogsPageTest, FollowingAndItsButton) {
    ASSERT_TRUE(open());
    QList<Log> list;
    for (int i = 0; i < 1000; ++i)
        list << line(i % 7 == 0 ? LogLevel::warning : LogLevel::info,
                     QStringLiteral("entry %1").arg(i), i % 60);
    setLogs(list);
    transfer();
    QScrollBar* bar = page->list()->verticalScrollBar();
    // Without a scroll range the position checks below would pass without proving anything.
    ASSERT_GT(bar->maximum(), 0);
    // The newest line is at the top, so following the newest means a scroll value of 0.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(page->state().autoScrollToEnd);
    shot(QStringLiteral("logs_page_following"));

    // Following: a scroll away and a new line bring the newest back.
    bar->setValue(300);
    list << line(LogLevel::info, "entry 1000");
    setLogs(list);
    transfer();
    drawFrames(20);
    // Moving the bar in code did not end following, unlike the wheel below, so the new line pulled
    // the view back to the top.
    EXPECT_EQ(bar->value(), 0);

    // A turn of the wheel stops following and turns the button.
    wheel(page->list()->viewport(), QPoint(100, 100), -360);
    // A delta of -360 is three notches of 120, downwards and so away from the newest line.
    EXPECT_FALSE(page->state().autoScrollToEnd);
    auto* button = qobject_cast<FloatingActionButton*>(page->followButton());
    ASSERT_TRUE(button);
    EXPECT_NE(bar->value(), 0);

    // Not following, the list full: lines are added and dropped, the rows in view stay.
    drawFrames(20);
    // Stays -1 when no row reaches into the viewport, which the assertion after the loop catches.
    qsizetype firstInView = -1;
    for (qsizetype i = 0; i < page->list()->rowCount(); ++i) {
        // Rectangles are relative to the viewport: rows scrolled off above have a negative bottom,
        // so the first one at 0 or more is the one being read.
        if (page->list()->rowRect(i).bottom() >= 0) {
            firstInView = i;
            break;
        }
    }
    ASSERT_GE(firstInView, 0);
    // The payload identifies the row from here on, because its index changes with each new line
    // above it.
    const QString readPayload = page->shown().at(firstInView).payload;
    const int readTop = page->list()->rowRect(firstInView).top();
    // A selection in the row read outlives the lines that come and go.
    auto* readRow = qobject_cast<LogItem*>(page->list()->rowWidget(firstInView));
    ASSERT_TRUE(readRow);
    readRow->payloadLabel()->setSelection(0, 5);
    ASSERT_TRUE(readRow->payloadLabel()->hasSelectedText());
    for (int burst = 0; burst < 3; ++burst) {
        for (int i = 0; i < 5; ++i) {
            list << line(LogLevel::info, QStringLiteral("more %1 %2").arg(burst).arg(i));
            // The test trims the history itself. The list starts at 1001 lines, so the first pass
            // has 1002 and drops two; each later pass drops one. The max() keeps the start from
            // going negative.
            list = list.mid(std::max<qsizetype>(0, list.size() - 1000));
            setLogs(list);
        }
        transfer();
        drawFrames(6);
        ASSERT_EQ(page->shown().size(), 1000);
        qsizetype row = -1;
        // Each burst puts five newer lines on top, so the row read moves down by five and has to
        // be searched for.
        for (qsizetype i = 0; i < page->shown().size(); ++i) {
            if (page->shown().at(i).payload == readPayload) {
                row = i;
                break;
            }
        }
        ASSERT_GE(row, 0);
        EXPECT_EQ(page->list()->rowRect(row).top(), readTop) << "burst " << burst;
        // The same widget, not just the same text: rows follow their line and not their index,
        // otherwise the selection would be lost.
        EXPECT_EQ(page->list()->rowWidget(row), readRow) << "burst " << burst;
        EXPECT_TRUE(readRow->payloadLabel()->hasSelectedText()) << "burst " << burst;
    }
    shot(QStringLiteral("logs_page_not_following"));

    // The button turns following on with the newest line in view at once.
    QTest::mouseClick(page->followButton(), Qt::LeftButton, {},
                      page->followButton()->rect().center());
    drawFrames(30);
    EXPECT_TRUE(page->state().autoScrollToEnd);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(page->shown().first().payload, "more 2 4");
}

TEST_F(LogsPageTest, ExportsEveryLineThroughTheSaveDialog) {
    ASSERT_TRUE(open());
    setLogs({line(LogLevel::info, "kept one"), line(LogLevel::error, "hidden by the filter")});
    transfer();
    // Leaves one of the two lines on the page, so finding both in the file proves that the export
    // reads the history and not the filtered list.
    page->_onKeywordsUpdate({"info"});
    drawFrames(2);
    ASSERT_EQ(page->shown().size(), 1);

    const QString target = home.file(QStringLiteral("out/exported.log"));
    QDir().mkpath(QFileInfo(target).path());
    // One answer is queued for the save dialog, matching the single call expected below.
    fileDialogs->answers << target;
    // A second press while the first runs is ignored.
    QTest::mouseClick(page->exportButton(), Qt::LeftButton);
    QTest::mouseClick(page->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return onTop().contains("Export Success"); }))
        << onTop().join(" | ").toStdString();
    EXPECT_EQ(fileDialogs->calls.size(), 1);
    EXPECT_EQ(fileDialogs->calls.last().kind, "save");
    EXPECT_TRUE(fileDialogs->calls.last().nameOrFilter.endsWith(".log"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("kept one"));
    EXPECT_TRUE(text.contains("hidden by the filter"));
    shot(QStringLiteral("logs_page_export_success"));
    // The success dialog is dismissed first; after that the page must no longer count as
    // exporting.
    navigator()->popUntilFirst();
    drawFrames(20);
    EXPECT_FALSE(page->exporting());
}

TEST_F(LogsPageTest, ACancelledOrFailingExportShowsNoSuccess) {
    ASSERT_TRUE(open());
    setLogs({line(LogLevel::info, "a line")});
    transfer();
    // The export's own temporary file goes in every case.
    const QString temp = appPath().tempFilePath();

    struct Case {
        const char* name;
        // No value stands for a save dialog closed without a choice.
        std::optional<QString> answer;
        bool toast;
    };
    // The second target lies under /proc, where Linux lets no program create files, so the dialog
    // succeeds and the copy after it fails.
    const Case cases[] = {
        {"cancelled", std::nullopt, false},
        {"the copy fails", QStringLiteral("/proc/ostrune-none/out.log"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        // The call list grows over both cases, so each case compares with its own starting count.
        const qsizetype calls = fileDialogs->calls.size();
        fileDialogs->answers << c.answer;
        QTest::mouseClick(page->exportButton(), Qt::LeftButton);
        // Waits on the busy flag, because it drops in both cases while no success dialog is
        // expected in either.
        ASSERT_TRUE(settle([&] { return !page->exporting(); }));
        drawFrames(20);
        EXPECT_EQ(fileDialogs->calls.size(), calls + 1);
        EXPECT_FALSE(onTop().contains("Export Success"));
        // A cancelled dialog is the user's own choice and stays silent; a failed copy must be
        // reported.
        EXPECT_EQ(!toasts.isEmpty(), c.toast) << toasts.join(" | ").toStdString();
        EXPECT_FALSE(QFile::exists(temp));
    }
}

}  // namespace
}  // namespace ostrune::test
