// The connections page through the X server: the core's connections show, follow its updates
// (new ones come, old ones go, the byte counts grow), and closing one reaches the core.
#include <gtest/gtest.h>

#include <QLabel>

#include "path_fixture.h"
#include "views/connection/connections_view.h"
#include "views/connection/tracker_info_item.h"

namespace ostrune::test {
namespace {

// The lookups shownIds(), shownEntry() and row() find the page anew and treat a missing page as
// having no connections, so a wait may call them before the page is open. closedOnTheCore() reads
// the core's journal instead, which lets the test compare both sides.
class ConnectionsPath : public PathFixture {
public:
    ConnectionsView* page() const { return find<ConnectionsView>(); }
    QStringList shownIds() const {
        QStringList ids;
        if (ConnectionsView* view = page()) {
            for (const TrackerInfo& info : view->shown())
                ids << info.id;
        }
        return ids;
    }
    // Returns a copy, so the values read from it stay as they were when the page takes its next
    // update.
    std::optional<TrackerInfo> shownEntry(const QString& id) const {
        if (ConnectionsView* view = page()) {
            for (const TrackerInfo& info : view->shown()) {
                if (info.id == id)
                    return info;
            }
        }
        return std::nullopt;
    }
    // The row a person sees for the connection.
    TrackerInfoItem* row(const QString& id) const {
        ConnectionsView* view = page();
        if (!view)
            return nullptr;
        for (TrackerInfoItem* item : view->findChildren<TrackerInfoItem*>()) {
            // Hidden items are passed over: a widget that exists but is not on screen is no row
            // for a person.
            if (item->isVisible() && item->trackerInfo().id == id)
                return item;
        }
        return nullptr;
    }
    bool closedOnTheCore(const QString& id) const {
        // Matches the method and the id together, so closing another connection does not count.
        // contains() guards the lookup of "data" in lines that carry none.
        for (const auto& line : coreFiles.journal()) {
            if (line.value("method", "") == "closeConnection" && line.contains("data") &&
                line["data"] == id.toStdString())
                return true;
        }
        return false;
    }
};

TEST_F(ConnectionsPath, TheCoresConnectionsShowFollowItAndOneClosedReachesIt) {
    Steps steps(QStringLiteral("connections"));
    // Five connections; at each poll the oldest one is replaced by a new one.
    nlohmann::ordered_json script;
    // A share of 0.2 of 5 connections is the one replaced at each poll.
    script["connectionsFeed"] = {{"count", 5},
                                 {"changeShare", 0.2},
                                 {"bytesPerSecond", 50000},
                                 {"chains", {"Proxy", "Tokyo 01", "DIRECT"}},
                                 {"processes", {"curl", "Safari"}}};
    coreFiles.setScript(script);
    ASSERT_TRUE(mountAt(kWide));
    ASSERT_TRUE(railTo(PageLabel::connections));
    ASSERT_TRUE(waitFor("the core's connections show", [&] { return shownIds().size() == 5; }));
    const QStringList first = shownIds();
    for (const QString& id : first) {
        TrackerInfoItem* item = nullptr;
        ASSERT_TRUE(waitFor("see the row", [&] { return (item = row(id)) != nullptr; }))
            << id.toStdString();
        EXPECT_TRUE(item->titleLabel()->text().contains(shownEntry(id)->metadata.host))
            << item->titleLabel()->text().toStdString();
    }
    // The connection at the front of the list is the first to go, so the last one stays longest:
    // at one per poll it is the fifth to leave, which gives its byte count time to grow.
    const QString kept = first.last();
    const qint64 downloadBefore = shownEntry(kept)->download;
    shot(steps, QStringLiteral("first_poll"));

    ASSERT_TRUE(waitFor("a new connection comes and the oldest goes", [&] {
        // Five entries without the former first one show a replacement, not a list that has merely
        // become shorter.
        const QStringList now = shownIds();
        return now.size() == 5 && !now.contains(first.first()) && now != first;
    })) << shownIds().join(",").toStdString();
    ASSERT_TRUE(waitFor("the byte counts grow", [&] {
        const auto entry = shownEntry(kept);
        return entry && entry->download > downloadBefore;
    }));
    QString fresh;
    // When several ids are new, the last of them in the list is kept.
    for (const QString& id : shownIds()) {
        if (!first.contains(id))
            fresh = id;
    }
    ASSERT_FALSE(fresh.isEmpty());
    TrackerInfoItem* freshRow = nullptr;
    ASSERT_TRUE(waitFor("the new connection has its row",
                        [&] { return (freshRow = row(fresh)) != nullptr; }));
    shot(steps, QStringLiteral("followed"));

    // The newest lives longest on the core: it is the one closed.
    QWidget* close = freshRow->trailing();
    ASSERT_NE(close, nullptr);
    // trailing() gives a plain widget, so its name is checked before the click to be sure that it
    // is the close button.
    ASSERT_EQ(close->objectName(), QStringLiteral("closeConnection"));
    click(close);
    ASSERT_TRUE(waitFor("the core is asked to close it", [&] { return closedOnTheCore(fresh); }));
    EXPECT_TRUE(waitFor("the row goes", [&] { return !shownIds().contains(fresh); }));
    // Waiting for more than polls + 1 means two further polls, for example from 7 to 9. The first
    // may already have been under way when the connection was closed.
    const int polls = journalCount("getConnections");
    ASSERT_TRUE(
        waitFor("the next poll", [&] { return journalCount("getConnections") > polls + 1; }));
    EXPECT_FALSE(shownIds().contains(fresh)) << "the core keeps it closed";
    // The feed goes on replacing one for one, but the closed connection gets no successor: 5 - 1 =
    // 4.
    EXPECT_EQ(shownIds().size(), 4);
    EXPECT_EQ(row(fresh), nullptr);
    shot(steps, QStringLiteral("closed"));
}

}  // namespace
}  // namespace ostrune::test
