// The bounded frame ports between the library's thread and the UI thread, and which messages
// they may drop.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "vessix.h"
#include "vessix/frame_kind.h"
#include "vessix/port_manager.h"
#include "wait_until.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

TEST(FrameKind, OnlyLogAndTrafficEventsMayBeDropped) {
    const struct {
        const char* message;
        bool droppable;
    } cases[] = {
        {R"({"method":"message","data":{"type":"log","data":{"LogLevel":"info"}},"id":""})", true},
        {R"( { "id" : "" , "data" : { "data" : {"type":"delay"} , "type" : "request" } } )", true},
        {R"({"data":{"note":"a\"}b","type":"log"},"id":"","extra":[1,{"id":"x"}]})", true},
        {R"({"method":"message","data":{"type":"log"},"id":"message#1"})", false},
        {R"({"data":{"type":"delay","data":{}},"id":""})", false},
        {R"({"data":{"type":"crash","data":"core done"},"id":""})", false},
        {R"({"data":{"type":"loaded","data":"sub"},"id":""})", false},
        {R"({"data":{"type":"log"}})", false},
        {R"({"data":{"type":"log"},"id":null})", false},
        {R"({"data":{"payload":"\"type\":\"log\""},"id":""})", false},
        {R"({"data":{"type":"log"},"id":"")", false},
        {R"([{"data":{"type":"log"},"id":""}])", false},
        {R"({"data":{"type":"log"},"id":""})", true},
        {R"({"data":{"msg":"a\\\\","type":"log"},"id":""})", true},
        {"", false},
        // A key or a value looked at that holds an escape: the application decodes it, so the
        // message may be a reply there.
        {R"({"id":"","data":{"type":"log"},"i\u0064":"getIsInit#1"})", false},
        {R"({"\u0069d":"getIsInit#1","data":{"type":"log"},"id":""})", false},
        {R"({"id":"","d\u0061ta":{"type":"delay"},"data":{"type":"log"}})", false},
        {R"({"id":"","data":{"type":"log","typ\u0065":"delay"}})", false},
        {R"({"id":"","data":{"type":"l\u006fg"}})", false},
        {R"({"id":"\u0000","data":{"type":"log"}})", false},
        // Escapes in what is not looked at leave a log line droppable.
        {R"({"id":"","data":{"type":"log","data":{"Pay\u006coad":"a\"b\n"}},"x":"\\"})", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSheddableEvent(c.message), c.droppable) << c.message;
    const std::string large =
        R"({"data":{"type":"log","data":")" + std::string(70000, 'x') + R"("},"id":""})";
    EXPECT_FALSE(isSheddableEvent(large)) << "a large message is kept whatever it is";
}

QByteArray dataFrame(const std::string& payload) {
    return QByteArray(1, char(VESSIX_FRAME_DATA)) + QByteArray::fromStdString(payload);
}

void postItem(PortManager::Port port, const QByteArray& item) {
    QByteArray message(1, char(VESSIX_MSG_ITEM));
    const auto n = int32_t(item.size());
    message += QByteArray(reinterpret_cast<const char*>(&n), 4) + item;
    PortManager::post(port, reinterpret_cast<const uint8_t*>(message.constData()),
                      int32_t(message.size()));
}

const std::string kLog = R"({"method":"message","data":{"type":"log","data":{}},"id":""})";

std::string reply(int n) {
    return R"({"method":"getMemory","data":")" + std::to_string(n) + R"(","id":"r)" +
           std::to_string(n) + "\"}";
}

struct FrameLanes : ::testing::Test {
    PortManager& ports = PortManager::instance();
    PortManager::FrameLimits saved = PortManager::frameLimits();
    std::vector<QByteArray> delivered;
    PortManager::Port port = 0;

    void open(PortManager::FrameLimits limits) {
        PortManager::setFrameLimits(limits);
        port = ports.openFrames([this](uint8_t tag, const QByteArray& value) {
            if (tag == VESSIX_MSG_ITEM)
                delivered.push_back(value);
        });
    }

    void TearDown() override {
        ports.close(port);
        PortManager::setFrameLimits(saved);
    }

    size_t indexOf(const QByteArray& frame) const {
        for (size_t i = 0; i < delivered.size(); ++i) {
            if (delivered[i] == frame)
                return i;
        }
        return delivered.size();
    }
};

// The UI thread is busy while the flood arrives: what it finds afterwards is bounded, every
// reply is there and comes after at most one batch of events, and the loss is counted once.
TEST_F(FrameLanes, AFloodOfEventsIsCutAtTheBoundAndRepliesGoFirst) {
    PortManager::FrameLimits limits;
    limits.events = 100;
    limits.batch = 8;
    open(limits);
    std::thread library([this] {
        for (int i = 0; i < 1000; ++i)
            postItem(port, dataFrame(kLog));
        postItem(port, dataFrame(reply(1)));
        for (int i = 0; i < 1000; ++i)
            postItem(port, dataFrame(kLog));
        postItem(port, dataFrame(reply(2)));
    });
    library.join();
    EXPECT_EQ(ports.backlog(port).events, 100u);
    EXPECT_EQ(ports.backlog(port).dropped, 1900u);

    const QByteArray dropped = QByteArray(1, char(kFrameEventsDropped)) + "1900";
    ASSERT_TRUE(test::waitUntil([&] { return indexOf(dropped) < delivered.size(); }));
    EXPECT_EQ(delivered.size(), 100u + 2u + 1u);
    EXPECT_LE(indexOf(dataFrame(reply(1))), 8u);
    EXPECT_LE(indexOf(dataFrame(reply(2))), 9u);
    EXPECT_EQ(indexOf(dropped), delivered.size() - 1) << "one count, after the last event";
    EXPECT_EQ(ports.backlog(port).events, 0u);
}

// Replies are never dropped: with the bound reached, the library's thread waits for room.
TEST_F(FrameLanes, OtherFramesWaitForRoomAndAreNeverDropped) {
    PortManager::FrameLimits limits;
    limits.frames = 4;
    open(limits);
    std::atomic<int> posted{0};
    std::thread library([&] {
        for (int i = 0; i < 50; ++i) {
            postItem(port, dataFrame(reply(i)));
            ++posted;
        }
    });
    // Nothing is taken off the queue yet: the fifth post waits.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (posted < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(posted, 4);
    EXPECT_EQ(ports.backlog(port).frames, 4u);

    ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 50; }));
    library.join();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(delivered[size_t(i)], dataFrame(reply(i)));
    EXPECT_EQ(ports.backlog(port).dropped, 0u);
}

// A server that stops makes the UI thread wait for the library's thread: that thread must not
// be waiting for the UI thread then.
TEST_F(FrameLanes, ReleasedWaitsLetTheLibraryThreadFinish) {
    PortManager::FrameLimits limits;
    limits.frames = 1;
    open(limits);
    std::thread library([&] {
        for (int i = 0; i < 3; ++i)
            postItem(port, dataFrame(reply(i)));
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ports.backlog(port).frames < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ports.releaseFrameWaits();
    library.join();  // hangs without the release
    ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 3; }));
}

}  // namespace
