// The connections and requests pages in the real window: filters, the poll loop against the
// stand-in core, closing connections, the throttled requests list and its following, and the
// rows and details of an entry.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QThread>
#include <any>

#include "app_window.h"
#include "l10n/app_localizations.h"
#include "views/connection/connections_view.h"
#include "views/connection/requests_view.h"
#include "views/connection/tracker_info_detail_view.h"
#include "views/connection/tracker_info_item.h"
#include "views/connection/tracker_infos_list.h"
#include "views/logs/logs_view.h"
#include "views/tools/tools_view.h"
#include "widgets/card/common_chip.h"
#include "widgets/list/live_list_view.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/material/icon_button.h"
#include "widgets/navigation/base_navigator.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/status/null_status.h"

namespace ostrune::test {
namespace {

using json = nlohmann::ordered_json;

// Builds a connection whose traffic, start time, source and rule are fixed, so tests can expect
// exact texts. An upload of 1536 bytes reads as 1.5KB and a download of 512 as 512B. Changing a
// constant here changes the expected strings in the title, source line and detail row tests.
TrackerInfo entry(const QString& id, const QString& network, const QString& host, const QString& ip,
                  const QString& process, QList<QString> chains, qint64 uid = 0) {
    TrackerInfo info;
    info.id = id;
    info.upload = 1536;
    info.download = 512;
    info.start = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    info.metadata.network = network;
    info.metadata.host = host;
    info.metadata.destinationIP = ip;
    info.metadata.destinationPort = QStringLiteral("443");
    info.metadata.sourceIP = QStringLiteral("192.168.1.20");
    info.metadata.sourcePort = QStringLiteral("50000");
    info.metadata.process = process;
    info.metadata.uid = uid;
    info.chains = std::move(chains);
    info.rule = QStringLiteral("DomainSuffix");
    info.rulePayload = QStringLiteral("example.com");
    return info;
}

// Three connections that tell the filters apart.
QList<TrackerInfo> sample() {
    // "a" and "c" differ in the case of "Proxy" and "proxy", which separates exact keywords from
    // queries that ignore case. "a" and "b" share the 10.0 prefix, "b" has no host and "c" has no
    // process, so a missing field is filtered too.
    return {entry("a", "tcp", "api.example.com", "10.0.0.1", "curl", {"Proxy", "Auto"}),
            entry("b", "udp", "", "10.0.0.2", "sshd", {"DIRECT"}, 501),
            entry("c", "tcp", "video.site", "192.168.0.9", "", {"proxy"})};
}

json connectionsJson(const QList<TrackerInfo>& list) {
    // Starting from an explicit array keeps an empty list as [] instead of null, so the script
    // still holds a list of connections.
    json out = json::array();
    for (const TrackerInfo& info : list)
        out.push_back(info.toJson());
    return out;
}

// Ids in list order, so a comparison checks both which entries are shown and how they are sorted.
QStringList idsOf(const QList<TrackerInfo>& list) {
    QStringList ids;
    for (const TrackerInfo& info : list)
        ids << info.id;
    return ids;
}

class TrackerPagesFixture : public AppWindowFixture {
public:
    void SetUp() override {
        AppWindowFixture::SetUp();
        storeSettings(ThemeMode::dark);
    }
    // Writes a whole new configuration over the one from SetUp. A test that wants another theme
    // has to call this before it opens a page, as the walk does.
    void storeSettings(ThemeMode mode) {
        Config config;
        config.appSettingProps.disclaimerAccepted = true;
        config.appSettingProps.openLogs = true;
        config.themeProps.themeMode = mode;
        storeConfig(config.toJson());
    }
    template <typename T>
    T* openPage(PageLabel label, QSize size) {
        if (!mountAt(size) || !goTo(label))
            return nullptr;
        return find<T>();
    }
    // Counts calls by method name over the whole journal, whichever view sent them. Tests
    // therefore take a count beforehand and compare against it.
    int journalCount(const char* method) {
        return static_cast<int>(coreFiles.journalMethods().count(QString::fromLatin1(method)));
    }
    // Moves the test clock and runs the events that became due, but draws no frames itself. The
    // throttle test needs this to look at the page just before a window ends.
    void advanceMs(int ms) {
        clock.advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    }
    AdaptiveSheetScaffold* openDetail() {
        AdaptiveSheetScaffold* found = nullptr;
        // The details may open in a sheet or as a page, and both are an AdaptiveSheetScaffold.
        // Looking for a visible one that contains the detail view finds either form and skips
        // sheets that hold something else. If none appears, the result stays null.
        settle([&] {
            for (auto* sheet : window->findChildren<AdaptiveSheetScaffold*>()) {
                if (sheet->isVisible() && sheet->findChild<TrackerInfoDetailView*>())
                    found = sheet;
            }
            return found != nullptr;
        });
        drawFrames(30);
        return found;
    }
    // Closes the sheet or page of the details and waits until it is gone.
    bool closeDetail(AdaptiveSheetScaffold* sheet) {
        // The scaffold may be deleted while the navigator pops it. The QPointer turns null in that
        // case, so the wait below can ask about it without touching freed memory. Being hidden
        // counts as gone as well.
        QPointer<AdaptiveSheetScaffold> open(sheet);
        if (Navigator* navigator = Navigator::of(sheet))
            navigator->pop();
        const bool gone = settle([&] { return open.isNull() || !open->isVisible(); });
        drawFrames(30);
        return gone;
    }
    // The point has to miss the chips and the trailing button of the row: a click on a chip sets a
    // keyword and a click on the button closes the connection, and neither opens the details.
    void clickRow(TrackerInfoItem* row) {
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 12));
    }
};

class ConnectionsPageTest : public TrackerPagesFixture {
public:
    ConnectionsView* page = nullptr;

    ConnectionsView* open(QSize size = QSize(1000, 700)) {
        page = openPage<ConnectionsView>(PageLabel::connections, size);
        // A pending poll means that the previous reply was handled and the next request is
        // scheduled. Waiting for it lets tests read the list straight after open(). A timeout is
        // recorded as a failure, yet the page is still returned.
        if (page && !settle([&] { return page->pollPending(); }))
            ADD_FAILURE() << "the first poll never finished";
        return page;
    }
    // Call this before open(), since the first poll already reads the script.
    void withConnections(const QList<TrackerInfo>& list) {
        json script;
        script["connections"] = connectionsJson(list);
        coreFiles.setScript(script);
    }
    // The next poll, through to its reply.
    bool nextPoll(ConnectionsView* view = nullptr) {
        // Without an argument the fixture's own page is polled. The journal is shared, so with
        // several views alive a request from another one raises the count too.
        view = view ? view : page;
        const int before = journalCount("getConnections");
        clock.advance(ConnectionsView::kPollInterval);
        // Both conditions are needed. Right after the clock moves, the old poll may still be
        // pending, so that flag alone could end the wait too early. The higher count proves that a
        // new request went out, and the flag then proves that its reply was handled.
        return settle(
            [&] { return journalCount("getConnections") > before && view->pollPending(); });
    }
    // Returns null for a row that has no widget at the moment, because the list builds widgets
    // only for part of its rows. Callers check the result, and one test uses it to find out which
    // rows are built.
    TrackerInfoItem* row(qsizetype index) const {
        return qobject_cast<TrackerInfoItem*>(page->body()->list()->rowWidget(index));
    }
    int warningsAboutConnections() {
        int count = 0;
        // Reads the application's own log list and matches on the "connections:" part of the text,
        // so warnings on other subjects do not disturb the count.
        for (const Log& log : rootContainer().read(logsProvider).list()) {
            if (log.logLevel == LogLevel::warning && log.payload.contains("connections:"))
                ++count;
        }
        return count;
    }
};

TEST_F(ConnectionsPageTest, FiltersByQueryAndKeywords) {
    withConnections(sample());
    ASSERT_TRUE(open());
    ASSERT_EQ(idsOf(page->shown()), (QStringList{"a", "b", "c"}));

    struct Case {
        const char* name;
        QString query;
        QList<QString> keywords;
        QStringList shown;
    };
    // The blank matters only to the address: " 10.0" finds nothing, while "  API.EXAMPLE " still
    // finds the host of "a" once trimmed and lowered. Chain names are searched as one joined text,
    // so "xyau" is found in "proxyauto", made of Proxy and Auto. A keyword has to equal a chain or
    // process exactly, and it narrows the result together with the query.
    const Case cases[] = {
        {"an address typed with a leading blank no longer matches the address", " 10.0", {}, {}},
        {"the address as typed", "10.0", {}, {"a", "b"}},
        {"host with blanks around, in upper case", "  API.EXAMPLE ", {}, {"a"}},
        {"network", "UDP", {}, {"b"}},
        {"a keyword is exact: case tells chains apart", "", {"Proxy"}, {"a"}},
        {"the lower-case chain", "", {"proxy"}, {"c"}},
        {"a process as keyword", "", {"sshd"}, {"b"}},
        {"a query across two chain names", "xyau", {}, {"a"}},
        {"keyword and query must both hold", "udp", {"sshd"}, {"b"}},
        {"keyword and a query it does not meet", "tcp", {"sshd"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets both the query and the keywords, even to empty ones, so nothing is left
        // over from the case before.
        page->_onSearch(c.query);
        page->_onKeywordsUpdate(c.keywords);
        drawFrames(2);
        EXPECT_EQ(idsOf(page->shown()), c.shown);
        // The empty view has to be visible exactly when nothing matches, and the row count has to
        // follow the filtered list instead of the full one.
        EXPECT_EQ(page->body()->emptyView()->isVisible(), c.shown.isEmpty());
        EXPECT_EQ(page->body()->list()->rowCount(), c.shown.size());
    }
}

TEST_F(ConnectionsPageTest, TypingInTheBarAndTappingAChainChip) {
    withConnections(sample());
    ASSERT_TRUE(open());
    QAbstractButton* searchButton = nullptr;
    // The bar holds more than one icon button, so the search button is found by leaving out
    // close-all and hidden ones. Another visible button in this bar would make the choice
    // ambiguous.
    for (auto* button : page->scaffold()->barSlot()->findChildren<IconButton*>()) {
        if (button != page->closeAllButton() && button->isVisible())
            searchButton = button;
    }
    ASSERT_TRUE(searchButton);
    QTest::mouseClick(searchButton, Qt::LeftButton);
    drawFrames(10);
    ASSERT_TRUE(page->scaffold()->isSearch());
    QTest::keyClicks(page->scaffold()->searchInput(), QStringLiteral(" 10.0"));
    drawFrames(4);
    EXPECT_TRUE(page->shown().isEmpty());
    // The leading blank taken out as a person would.
    QTest::keyClick(page->scaffold()->searchInput(), Qt::Key_Home);
    QTest::keyClick(page->scaffold()->searchInput(), Qt::Key_Delete);
    // The state takes the new query with the key press itself, while the list below is read after
    // a few frames.
    EXPECT_EQ(page->state().query, "10.0");
    drawFrames(4);
    EXPECT_EQ(idsOf(page->shown()), (QStringList{"a", "b"}));
    // A poll keeps the query.
    ASSERT_TRUE(nextPoll());
    EXPECT_EQ(idsOf(page->shown()), (QStringList{"a", "b"}));
    // Leaving the search clears the query, so all three connections return and the chip test below
    // starts without a filter.
    page->scaffold()->handleExitSearching();
    drawFrames(10);
    ASSERT_EQ(page->shown().size(), 3);

    TrackerInfoItem* first = row(0);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->chips().size(), 2);
    // The chips follow the order of the chains, Proxy then Auto, so index 1 is Auto, which no
    // other sample connection has.
    CommonChip* autoChip = first->chips().at(1);
    QTest::mouseClick(autoChip, Qt::LeftButton, {}, autoChip->rect().center());
    drawFrames(6);
    EXPECT_EQ(page->scaffold()->keywords(), QList<QString>{"Auto"});
    EXPECT_EQ(idsOf(page->shown()), QStringList{"a"});
    // The chip opened no details.
    EXPECT_EQ(window->findChild<TrackerInfoDetailView*>(), nullptr);
}

TEST_F(ConnectionsPageTest, NoConnectionsFirstThenTheyAppear) {
    json script;
    // The feed counts polls from zero. Poll 0 happens in open() and poll 1 is the first
    // nextPoll(), both empty; poll 2 is the first to deliver the three connections.
    script["connectionsFeed"] = {{"count", 3}, {"fromPoll", 2}};
    coreFiles.setScript(script);
    ASSERT_TRUE(open());
    EXPECT_TRUE(page->shown().isEmpty());
    EXPECT_TRUE(page->body()->emptyView()->isVisible());
    EXPECT_EQ(page->body()->emptyView()->label()->text(), "No Connections yet");
    shot(QStringLiteral("connections_page_empty_dark"));
    ASSERT_TRUE(nextPoll());
    EXPECT_TRUE(page->shown().isEmpty());
    ASSERT_TRUE(nextPoll());
    EXPECT_EQ(page->shown().size(), 3);
    EXPECT_FALSE(page->body()->emptyView()->isVisible());
    EXPECT_EQ(page->body()->list()->rowCount(), 3);
}

TEST_F(ConnectionsPageTest, AnUnreadableReplyShowsNothingWarnsOnceAndPollingGoesOn) {
    json script;
    // Valid JSON of the wrong shape: a number stands where the list belongs. The parser accepts
    // the text, so the failure comes up when the connections are read.
    script["methods"]["getConnections"]["data"] = "{\"connections\": 5}";
    coreFiles.setScript(script);
    ASSERT_TRUE(open());
    EXPECT_TRUE(page->shown().isEmpty());
    EXPECT_TRUE(page->body()->emptyView()->isVisible());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(nextPoll()) << "poll " << i;
    // Four polls have failed by now, one in open() and three in the loop. The same failure is
    // logged once and not per poll, which at this interval would flood the log.
    EXPECT_EQ(warningsAboutConnections(), 1);
}

TEST_F(ConnectionsPageTest, APageGoneWhileItsPollWaitsPollsNoMore) {
    json script;
    script["connections"] = connectionsJson(sample());
    // Real time: the page goes while the core still thinks.
    script["methods"]["getConnections"]["delayMs"] = 600;
    coreFiles.setScript(script);
    ASSERT_TRUE(open());
    // A second view beside the kept one, each with its own polling. The first view stays as a
    // control that shows polling itself still works.
    QPointer<ConnectionsView> second = new ConnectionsView(page);
    second->resize(400, 300);
    second->show();
    const int before = journalCount("getConnections");
    // Waits for the request to be written to the journal, not for its reply. With a delay of 600
    // ms the view is then deleted while its answer is still outstanding.
    ASSERT_TRUE(settle([&] { return journalCount("getConnections") > before; }));
    delete second.data();
    // The kept page goes on polling; only its own polls remain.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(nextPoll());
    const int polls = journalCount("getConnections");
    // The 1 is the request the second view sent before it was deleted and the 3 are the kept
    // page's polls. A view that scheduled itself again after its late reply would raise the sum.
    EXPECT_EQ(polls, before + 1 + 3) << "the gone page polled again";
}

TEST_F(ConnectionsPageTest, ClosingOneAndAll) {
    withConnections(sample());
    ASSERT_TRUE(open());
    ASSERT_EQ(page->shown().size(), 3);
    TrackerInfoItem* second = row(1);
    ASSERT_TRUE(second && second->trailing());
    EXPECT_EQ(second->trailing()->objectName(), "closeConnection");
    EXPECT_TRUE(static_cast<IconButton*>(second->trailing())->isCompact());
    // Closing is done through the button in the row, so the test covers the way from the click to
    // the request. The row has to leave the list while its neighbours keep their order.
    QTest::mouseClick(second->trailing(), Qt::LeftButton, {}, second->trailing()->rect().center());
    ASSERT_TRUE(settle([&] { return page->shown().size() == 2; }));
    EXPECT_EQ(idsOf(page->shown()), (QStringList{"a", "c"}));
    bool sent = false;
    for (const json& line : coreFiles.journal())
        sent = sent || (line.value("method", "") == "closeConnection" && line["data"] == "b");
    EXPECT_TRUE(sent);

    QTest::mouseClick(page->closeAllButton(), Qt::LeftButton);
    // Seeing the request in the journal does not yet say that the page knows the result, so one
    // more poll is run before the list is expected to be empty.
    ASSERT_TRUE(settle([&] { return journalCount("closeConnections") == 1; }));
    ASSERT_TRUE(nextPoll());
    EXPECT_TRUE(page->shown().isEmpty());
    // Close all with nothing listed still asks the core.
    QTest::mouseClick(page->closeAllButton(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return journalCount("closeConnections") == 2; }));
}

TEST_F(ConnectionsPageTest, PollsKeepTheScrollPositionAndAnOpenDetail) {
    json script;
    // A share of 0.05 of 200 connections is 10 replaced per poll, which is what the row numbers
    // below build on.
    script["connectionsFeed"] = {{"count", 200}, {"changeShare", 0.05}, {"bytesPerSecond", 5000}};
    coreFiles.setScript(script);
    ASSERT_TRUE(open());
    ASSERT_EQ(page->shown().size(), 200);
    QScrollBar* bar = page->body()->list()->verticalScrollBar();
    // The range has to exceed 1500 with room to spare, otherwise setValue() would be clamped and
    // the position check would compare against another value.
    ASSERT_GT(bar->maximum(), 2000);
    bar->setValue(1500);
    drawFrames(4);
    const QList<TrackerInfo> before = page->shown();
    // The last row built: the feed replaces connections from the first one on.
    qsizetype kept = -1;
    for (qsizetype i = 0; i < page->body()->list()->rowCount(); ++i) {
        if (row(i))
            kept = i;
    }
    // Two polls replace at most 2 x 10 connections from the front, that is rows 0 to 19. A row
    // from 20 on is therefore sure to survive both, and it has to be built so that its widget can
    // be compared.
    ASSERT_GE(kept, 20);
    TrackerInfoItem* keptRow = row(kept);
    ASSERT_TRUE(nextPoll());
    ASSERT_TRUE(nextPoll());
    EXPECT_EQ(bar->value(), 1500);
    EXPECT_NE(page->shown(), before) << "the feed changes every poll";
    EXPECT_EQ(page->shown().size(), 200);
    // A connection that stays keeps its row, which shows its newest form.
    ASSERT_EQ(page->shown().at(kept).id, before.at(kept).id);
    // The same widget has to be reused for the same connection, not just an equal one. The next
    // check makes sure that the reused widget was given the new byte counts and does not keep old
    // ones.
    EXPECT_EQ(row(kept), keptRow);
    EXPECT_EQ(keptRow->trackerInfo(), page->shown().at(kept));
    for (qsizetype i = 0; i < page->shown().size(); ++i) {
        // Rows without a widget are skipped. For the others this catches a reused widget that was
        // left at the wrong index after connections were replaced.
        if (TrackerInfoItem* built = row(i))
            EXPECT_EQ(built->trackerInfo().id, page->shown().at(i).id) << "row " << i;
    }

    bar->setValue(0);
    drawFrames(4);
    TrackerInfoItem* first = row(0);
    ASSERT_TRUE(first);
    // A copy taken before the click, since a later poll may give this row another connection while
    // the details stay open on the first.
    const TrackerInfo shownInfo = first->trackerInfo();
    clickRow(first);
    AdaptiveSheetScaffold* sheet = openDetail();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->sheetType(), SheetType::sideSheet);
    ASSERT_TRUE(nextPoll());
    ASSERT_TRUE(nextPoll());
    auto* detail = sheet->findChild<TrackerInfoDetailView*>();
    ASSERT_TRUE(detail && detail->isVisible());
    EXPECT_EQ(detail->trackerInfo().id, shownInfo.id);
}

class RequestsPageTest : public TrackerPagesFixture {
public:
    RequestsView* page = nullptr;

    RequestsView* open(QSize size = QSize(1000, 700)) {
        page = openPage<RequestsView>(PageLabel::requests, size);
        return page;
    }
    // Replaces the whole history in the provider, with no core involved. The capacity is part of
    // the value, so a profile with a shorter history can be imitated by passing another one.
    void setRequests(const QList<TrackerInfo>& list, qsizetype capacity = 1000) {
        rootContainer()
            .read(requestsProvider.notifier())
            ->set(FixedList<TrackerInfo>(capacity, list));
    }
    // Lets one full throttle window pass and then draws, after which a change made before the call
    // is visible on the page.
    void transfer() {
        clock.advance(std::chrono::milliseconds(RequestsView::kThrottleMs));
        drawFrames(4);
    }
    static TrackerInfo request(int n) {
        return entry(QStringLiteral("r%1").arg(n), "tcp", QStringLiteral("req%1.example").arg(n),
                     QStringLiteral("10.1.0.%1").arg(n % 250), "curl",
                     {n % 2 ? "Proxy" : "DIRECT"});
    }
};

TEST_F(RequestsPageTest, NewEntriesArriveThroughOneTrailingThrottle) {
    ASSERT_TRUE(open());
    setRequests({});
    transfer();
    transfer();
    EXPECT_TRUE(page->body()->emptyView()->isVisible());
    EXPECT_EQ(page->body()->emptyView()->label()->text(), "No Requests yet");

    // The count is taken after two quiet windows, so no earlier change is still waiting and each
    // further build belongs to a step below.
    const int before = page->builds();
    QList<TrackerInfo> list;
    for (int i = 0; i < 10; ++i) {
        list << request(i);
        setRequests(list);
        advanceMs(10);
    }
    // The ten changes fall at 0, 10, up to 90 ms and the clock stands at 100. This step stops 10
    // ms before the end of the window that the first change opened, where no build may have
    // happened yet.
    advanceMs(RequestsView::kThrottleMs - 100 - 10);
    EXPECT_EQ(page->builds(), before) << "shown before the window ended";
    drawFrames(4);
    // Ten changes give a single build, and it shows the last list rather than the one that opened
    // the window.
    EXPECT_EQ(page->builds(), before + 1);
    ASSERT_EQ(page->shown().size(), 10);
    EXPECT_EQ(page->shown().first().id, "r9") << "newest on top";

    advanceMs(350);
    list << request(10);
    setRequests(list);
    transfer();
    EXPECT_EQ(page->builds(), before + 2);
    EXPECT_EQ(page->shown().first().id, "r10");

    setRequests(list);
    transfer();
    EXPECT_EQ(page->builds(), before + 2) << "an equal list rebuilds nothing";

    // The untrimmed address test holds here too.
    page->_onSearch(QStringLiteral(" 10.1.0.3"));
    drawFrames(2);
    EXPECT_TRUE(page->shown().isEmpty());
    page->_onSearch(QStringLiteral("10.1.0.3"));
    drawFrames(2);
    EXPECT_EQ(idsOf(page->shown()), QStringList{"r3"});
    page->_onSearch(QString());

    // A profile switch: an empty history of capacity 500.
    setRequests({}, 500);
    transfer();
    EXPECT_TRUE(page->shown().isEmpty());
    EXPECT_TRUE(page->body()->emptyView()->isVisible());
}

TEST_F(RequestsPageTest, APageGoneBeforeTheThrottleFiresDoesNothing) {
    ASSERT_TRUE(open());
    QPointer<RequestsView> view = new RequestsView(page);
    view->show();
    setRequests({request(1)});
    advanceMs(10);
    // Both views have a throttle running from the same change. Deleting one after 10 ms leaves its
    // timer without an owner, while the kept page has to receive the entry as usual.
    delete view.data();
    transfer();
    EXPECT_EQ(idsOf(page->shown()), QStringList{"r1"});
}

TEST_F(RequestsPageTest, FollowingAndItsButton) {
    ASSERT_TRUE(open());
    QList<TrackerInfo> list;
    for (int i = 0; i < 1000; ++i)
        list << request(i);
    setRequests(list);
    transfer();
    QScrollBar* bar = page->body()->list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // The newest entry is on top, so the end that following sticks to is scroll position 0, not
    // the maximum.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(page->state().autoScrollToEnd);
    EXPECT_EQ(static_cast<FloatingActionButton*>(page->followButton())->objectName(),
              "followRequests");

    // Following: the newest comes back into view.
    bar->setValue(300);
    list << request(1000);
    setRequests(list);
    transfer();
    drawFrames(20);
    EXPECT_EQ(bar->value(), 0);

    // A drag of the list (a wheel turn here) stops following and turns the button.
    const QAbstractButton* followingButton = page->followButton();
    // One wheel step is 120 units in Qt, so -360 is three steps down, away from the newest entry.
    wheel(page->body()->list()->viewport(), QPoint(100, 100), -360);
    EXPECT_FALSE(page->state().autoScrollToEnd);
    drawFrames(20);
    // The button is replaced by another widget when following changes. A pointer kept from before
    // is good for this comparison only, so later clicks ask the page for the button again.
    EXPECT_NE(page->followButton(), followingButton);

    // Full list, following off: entries added and dropped leave the rows in view in place.
    auto* listView = page->body()->list();
    qsizetype firstInView = -1;
    for (qsizetype i = 0; i < listView->rowCount(); ++i) {
        // Row rectangles are relative to the viewport. Rows scrolled out at the top have a
        // negative bottom edge, so the first with a bottom of 0 or more is the topmost one that
        // can be seen, perhaps cut off.
        if (listView->rowRect(i).bottom() >= 0) {
            firstInView = i;
            break;
        }
    }
    ASSERT_GE(firstInView, 0);
    const QString readId = page->shown().at(firstInView).id;
    const int readTop = listView->rowRect(firstInView).top();
    int next = 1001;
    for (int burst = 0; burst < 3; ++burst) {
        for (int i = 0; i < 5; ++i) {
            list << request(next++);
            // Drops the oldest entries so that the list stays at its capacity of 1000. The max()
            // keeps the start index from going negative on a shorter list.
            list = list.mid(std::max<qsizetype>(0, list.size() - 1000));
            setRequests(list);
        }
        transfer();
        drawFrames(6);
        ASSERT_EQ(page->shown().size(), 1000);
        // Five new entries on top move the row being read five places down, so it is looked up by
        // id. Its top edge must not move by a pixel, which requires the scroll position to grow by
        // the height of the added rows.
        const qsizetype at = idsOf(page->shown()).indexOf(readId);
        ASSERT_GE(at, 0);
        EXPECT_EQ(listView->rowRect(at).top(), readTop) << "burst " << burst;
    }
    shot(QStringLiteral("requests_page_not_following"));

    QTest::mouseClick(page->followButton(), Qt::LeftButton, {},
                      page->followButton()->rect().center());
    drawFrames(30);
    EXPECT_TRUE(page->state().autoScrollToEnd);
    EXPECT_EQ(bar->value(), 0);
    // Three bursts of five use the numbers 1001 to 1015, so next is 1016 and the newest entry is
    // r1015.
    EXPECT_EQ(page->shown().first().id, QStringLiteral("r%1").arg(next - 1));
}

// ---- rows and details ----

class TrackerInfoTest : public TrackerPagesFixture {
public:
    const AppLocalizations& texts() {
        // Loaded once and kept static, so the reference handed out stays valid and the expected
        // texts do not depend on the language of the system.
        static const AppLocalizations english =
            AppLocalizations::load(Locale(QStringLiteral("en")));
        return english;
    }
};

TEST_F(TrackerInfoTest, TitlesAndSourceLines) {
    const QDateTime now = scheduler().now();
    struct Case {
        const char* name;
        TrackerInfo info;
        QString title;
        QString source;
    };
    // Takes the entry by value and changes that copy, so every case starts from the same untouched
    // base.
    auto with = [&](TrackerInfo info, auto change) {
        change(info);
        return info;
    };
    const TrackerInfo base = entry("x", "tcp", "h.example", "1.2.3.4", "", {});
    // Ages are counted from the scheduler's time: 90 seconds give one whole minute, 20 seconds are
    // still "Just now". Sizes drop a zero fraction, so 1024 bytes read 1KB and 1536 read 1.5KB. In
    // the title the slash appears only between a host and an address, and the port stays even when
    // both are missing. A uid of 0 adds nothing to the source line.
    const Case cases[] = {
        {"host and address", with(base, [&](TrackerInfo& i) { i.start = now.addSecs(-90); }),
         "tcp://h.example/1.2.3.4:443", "1 minute ago · 1.5KB ↑ 512B ↓"},
        {"host alone",
         with(base,
              [&](TrackerInfo& i) {
                  i.metadata.destinationIP.clear();
                  i.start = now.addSecs(-20);
              }),
         "tcp://h.example:443", "Just now · 1.5KB ↑ 512B ↓"},
        {"address alone",
         with(base,
              [&](TrackerInfo& i) {
                  i.metadata.host.clear();
                  i.start = now;
                  i.upload = 1024;
              }),
         "tcp://1.2.3.4:443", "Just now · 1KB ↑ 512B ↓"},
        {"neither",
         with(base,
              [&](TrackerInfo& i) {
                  i.metadata.host.clear();
                  i.metadata.destinationIP.clear();
                  i.start = now;
              }),
         "tcp://:443", "Just now · 1.5KB ↑ 512B ↓"},
        {"process with uid",
         with(base,
              [&](TrackerInfo& i) {
                  i.metadata.process = "sshd";
                  i.metadata.uid = 501;
                  i.start = now;
              }),
         "tcp://h.example/1.2.3.4:443", "Just now · sshd(501) · 1.5KB ↑ 512B ↓"},
        {"uid without process",
         with(base,
              [&](TrackerInfo& i) {
                  i.metadata.uid = 501;
                  i.start = now;
              }),
         "tcp://h.example/1.2.3.4:443", "Just now · (501) · 1.5KB ↑ 512B ↓"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrackerInfoExt::desc(c.info), c.title);
        EXPECT_EQ(TrackerInfoItem::_getSourceText(c.info, texts()), c.source);
    }
}

TEST_F(TrackerInfoTest, DetailRowsInOrderWithTheirConditions) {
    TrackerInfo full = entry("x", "tcp", "h.example", "1.2.3.4", "sshd", {"A", "B"}, 501);
    full.metadata.destinationGeoIP = {"JP", "Tokyo"};
    full.metadata.destinationIPASN = "AS2516";
    full.metadata.dnsMode = DnsMode::fakeIp;
    full.metadata.specialProxy = "sp";
    full.metadata.specialRules = "sr";
    full.metadata.remoteDestination = "5.6.7.8";
    using Rows = QList<std::pair<QString, QString>>;
    // The order of the rows is part of the check. The value of the proxy chains is empty although
    // two chains are set, because the view shows them as chips below their heading.
    EXPECT_EQ(TrackerInfoDetailView::rows(full, texts()),
              (Rows{{"Creation time", "2026-01-02 03:04:05"},
                    {"Process", "sshd(501)"},
                    {"Network type", "tcp"},
                    {"Rule", "DomainSuffix(example.com)"},
                    {"Host", "h.example"},
                    {"Source", "192.168.1.20:50000"},
                    {"Destination", "1.2.3.4:443"},
                    {"Upload", "1.5KB"},
                    {"Download", "512B"},
                    {"Destination GeoIP", "JP Tokyo"},
                    {"Destination IPASN", "AS2516"},
                    {"DNS mode", "fakeIp"},
                    {"Special proxy", "sp"},
                    {"special rules", "sr"},
                    {"Remote destination", "5.6.7.8"},
                    {"Proxy chains", ""}}));

    // Optional rows disappear when their value is missing, while the time, traffic and chains rows
    // stay. The destination is dropped although port 53 is set, since the address decides. The
    // rule loses its brackets without a payload, and the source loses its colon without a port.
    TrackerInfo sparse = entry("y", "udp", "", "", "", {});
    sparse.rulePayload.clear();
    sparse.metadata.sourcePort.clear();
    sparse.metadata.destinationPort = "53";
    sparse.upload = 1024;
    EXPECT_EQ(TrackerInfoDetailView::rows(sparse, texts()),
              (Rows{{"Creation time", "2026-01-02 03:04:05"},
                    {"Network type", "udp"},
                    {"Rule", "DomainSuffix"},
                    {"Source", "192.168.1.20"},
                    {"Upload", "1KB"},
                    {"Download", "512B"},
                    {"Proxy chains", ""}}));

    // An empty process with a uid keeps the uid; an address without a port stands alone; no
    // address hides the row even with a port.
    TrackerInfo odd = sparse;
    odd.metadata.uid = 501;
    odd.metadata.sourceIP.clear();
    odd.metadata.sourcePort = "1234";
    EXPECT_EQ(TrackerInfoDetailView::_getProcessText(odd), "(501)");
    EXPECT_EQ(TrackerInfoDetailView::_getSourceText(odd), "");
    EXPECT_EQ(TrackerInfoDetailView::_getDestinationText(odd), "");
}

TEST_F(TrackerInfoTest, RowsAndDetailsShowOutsideTextAsPlainText) {
    json script;
    // Markup, a line break, a chain of 20000 characters and a rule payload of a million go through
    // the same path as ordinary data. The second connection is an ordinary one and supplies the
    // height to compare with.
    TrackerInfo hostile =
        entry("h", "tcp", QStringLiteral("<b>bold</b>\nnext.line"), "1.2.3.4",
              QStringLiteral("<i>p</i>"), {QStringLiteral("<u>chain</u>"), QString(20000, 'c')});
    hostile.rulePayload = QString(1'000'000, 'x');
    script["connections"] = connectionsJson({hostile, sample().first()});
    coreFiles.setScript(script);
    auto* page = openPage<ConnectionsView>(PageLabel::connections, QSize(1000, 700));
    ASSERT_TRUE(page);
    ASSERT_TRUE(settle([&] { return page->shown().size() == 2; }));
    drawFrames(6);
    auto* row = qobject_cast<TrackerInfoItem*>(page->body()->list()->rowWidget(0));
    auto* plain = qobject_cast<TrackerInfoItem*>(page->body()->list()->rowWidget(1));
    ASSERT_TRUE(row && plain);
    EXPECT_EQ(row->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(row->titleLabel()->text().contains('\n'));
    // The line break does not make the row taller than a plain one.
    EXPECT_EQ(row->height(), plain->height());
    // A chain far longer than the window must not widen the row beyond the visible area.
    EXPECT_LE(row->width(), page->body()->list()->viewport()->width());
    shot(QStringLiteral("connections_page_hostile_dark"));

    clickRow(row);
    AdaptiveSheetScaffold* sheet = openDetail();
    ASSERT_TRUE(sheet);
    auto* detail = sheet->findChild<TrackerInfoDetailView*>();
    ASSERT_TRUE(detail);
    int values = 0;
    for (QLabel* label : detail->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        if (label->objectName() == "detailValue")
            ++values;
    }
    // Without this lower bound, a detail view that built no values would pass, because the checks
    // in the loop would never run.
    EXPECT_GE(values, 8);
    // One chip per chain, including the very long one, so it is neither split nor left out.
    EXPECT_EQ(detail->findChild<QWidget*>("detailChains")->findChildren<CommonChip*>().size(), 2);
}

// ---- the walk a person takes, with pictures ----

class ConnectionsPageWalkTest : public ConnectionsPageTest {
public:
    // Returns void because the ASSERT macros leave the function with a plain return. A failed step
    // ends the walk there, and the steps after it rely on the earlier ones.
    void walk(ThemeMode mode);
};

void ConnectionsPageWalkTest::walk(ThemeMode mode) {
    // The theme becomes part of each picture's name, so the light and the dark run do not
    // overwrite each other.
    const QString theme = mode == ThemeMode::dark ? "dark" : "light";
    storeSettings(mode);
    json script;
    script["connectionsFeed"] = {{"count", 200},
                                 {"changeShare", 0.05},
                                 {"bytesPerSecond", 40000},
                                 {"chains", {"Proxy", "Auto", "Tokyo 01", "DIRECT"}},
                                 {"processes", {"curl", "Safari", "sshd"}}};
    // In these braces a list whose elements are all pairs led by a string becomes a JSON object,
    // and other lists, such as the chains, become arrays. The {n} marks are filled in per event,
    // which gives the requests different hosts and addresses.
    script["eventFeed"] = {{"type", "request"},
                           {"perSecond", 20},
                           {"template",
                            {{"upload", 100},
                             {"download", 2048},
                             {"metadata",
                              {{"network", "tcp"},
                               {"host", "req{n}.example.org"},
                               {"destinationIP", "10.2.0.{n}"},
                               {"destinationPort", "443"},
                               {"sourceIP", "192.168.1.20"},
                               {"sourcePort", "5{n}"},
                               {"process", "Safari"},
                               {"uid", 501}}},
                             {"chains", {"Proxy", "Tokyo 01"}},
                             {"rule", "Match"},
                             {"rulePayload", ""}}}};
    coreFiles.setScript(script);
    ASSERT_TRUE(open());
    ASSERT_EQ(page->shown().size(), 200);
    // The byte counts move each second while the view stays put.
    QScrollBar* bar = page->body()->list()->verticalScrollBar();
    bar->setValue(400);
    drawFrames(4);
    const QList<TrackerInfo> first = page->shown();
    // A pause in real time, which advancing the test clock would not give: the feed's byte counts
    // need time to grow before the next poll reads them.
    QThread::msleep(200);
    ASSERT_TRUE(nextPoll());
    EXPECT_EQ(bar->value(), 400);
    const QList<TrackerInfo> second = page->shown();
    bool grew = false;
    for (const TrackerInfo& info : second) {
        // Connections are matched by id, because the feed replaces some of them between the polls
        // and the same position may hold another one. One surviving connection with more bytes is
        // enough.
        for (const TrackerInfo& old : first)
            grew = grew || (old.id == info.id && info.download > old.download);
    }
    EXPECT_TRUE(grew);
    bar->setValue(0);
    drawFrames(6);
    shot(QStringLiteral("connections_page_") + theme);

    // The detail as a side sheet in the wide window.
    auto* row = qobject_cast<TrackerInfoItem*>(page->body()->list()->rowWidget(0));
    ASSERT_TRUE(row);
    clickRow(row);
    AdaptiveSheetScaffold* sheet = openDetail();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->sheetType(), SheetType::sideSheet);
    shot(QStringLiteral("connections_detail_sheet_") + theme);
    ASSERT_TRUE(closeDetail(sheet));

    // Requests arrive at the top.
    ASSERT_TRUE(goTo(PageLabel::requests));
    auto* requests = find<RequestsView>();
    ASSERT_TRUE(requests);
    ASSERT_TRUE(settle([&] { return requests->shown().size() >= 10; }));
    drawFrames(20);
    EXPECT_TRUE(requests->shown().first().metadata.host.startsWith("req"));
    shot(QStringLiteral("requests_page_") + theme);

    // Narrow: the page pushed as a sub-page, its detail a page of its own.
    resize(QSize(500, 800));
    // The tools page pushes these pages there.
    ASSERT_TRUE(goTo(PageLabel::tools));
    auto* tools = find<ToolsView>();
    ASSERT_TRUE(tools);
    auto pushed = BaseNavigator::push<std::any>(tools, new ConnectionsView);
    ASSERT_TRUE(settle([&] {
        for (auto* view : window->findChildren<ConnectionsView*>()) {
            // The kept connections page still exists beside the pushed one, so it has to be
            // excluded. Waiting for 200 entries makes sure that the new view has had its own first
            // reply.
            if (view != page && view->isVisible() && view->shown().size() == 200)
                return true;
        }
        return false;
    }));
    drawFrames(30);
    ConnectionsView* sub = nullptr;
    for (auto* view : window->findChildren<ConnectionsView*>()) {
        if (view != page && view->isVisible())
            sub = view;
    }
    ASSERT_TRUE(sub);
    shot(QStringLiteral("connections_page_narrow_") + theme);
    auto* subRow = qobject_cast<TrackerInfoItem*>(sub->body()->list()->rowWidget(0));
    ASSERT_TRUE(subRow);
    clickRow(subRow);
    AdaptiveSheetScaffold* pageSheet = openDetail();
    ASSERT_TRUE(pageSheet);
    // The same click that opened a side sheet at a width of 1000 opens a full page at 500.
    EXPECT_EQ(pageSheet->sheetType(), SheetType::page);
    shot(QStringLiteral("connections_detail_page_") + theme);
    ASSERT_TRUE(closeDetail(pageSheet));
    // Closing the details must pop one level only and leave the pushed connections page in place.
    EXPECT_TRUE(sub->isVisible());

    // The requests and logs pages pushed there too, newest on top, rows inside the width.
    auto pushedRequests = BaseNavigator::push<std::any>(tools, new RequestsView);
    RequestsView* narrowRequests = nullptr;
    ASSERT_TRUE(settle([&] {
        for (auto* view : window->findChildren<RequestsView*>()) {
            // The requests page opened earlier in the walk is excluded in the same way.
            if (view != requests && view->isVisible() && view->shown().size() >= 10)
                narrowRequests = view;
        }
        return narrowRequests != nullptr;
    }));
    drawFrames(30);
    auto* newest = qobject_cast<TrackerInfoItem*>(narrowRequests->body()->list()->rowWidget(0));
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->trackerInfo().id, narrowRequests->shown().first().id);
    EXPECT_LE(newest->width(), narrowRequests->body()->list()->viewport()->width());
    shot(QStringLiteral("requests_page_narrow_") + theme);

    auto pushedLogs = BaseNavigator::push<std::any>(tools, new LogsView);
    LogsView* narrowLogs = nullptr;
    ASSERT_TRUE(settle([&] {
        // Cleared on each attempt, so a view found in an earlier round cannot stand in for one
        // that is visible now. No other logs page has been opened in this walk, so none needs to
        // be excluded.
        narrowLogs = nullptr;
        for (auto* view : window->findChildren<LogsView*>()) {
            if (view->isVisible() && !view->shown().isEmpty())
                narrowLogs = view;
        }
        return narrowLogs != nullptr;
    }));
    drawFrames(30);
    QWidget* line = narrowLogs->list()->rowWidget(0);
    ASSERT_TRUE(line);
    EXPECT_LE(line->width(), narrowLogs->list()->viewport()->width());
    shot(QStringLiteral("logs_page_narrow_") + theme);
}

TEST_F(ConnectionsPageWalkTest, LiveFeedsInTheLightTheme) {
    walk(ThemeMode::light);
}

TEST_F(ConnectionsPageWalkTest, LiveFeedsInTheDarkTheme) {
    walk(ThemeMode::dark);
}

}  // namespace
}  // namespace ostrune::test
