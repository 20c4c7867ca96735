// The binding: opening and checking the library, and what crosses into it.

#include "vessix/vessix_lib.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstring>
#include <vector>

#include "run_task.h"
#include "temp_home.h"
#include "test_paths.h"
#include "vessix.h"
#include "vessix/port_manager.h"

using namespace ostrune;
using test::runTask;

namespace {

// Runs the task to its end and returns the text of its exception, so that tests can compare whole
// messages. Success gives a text of its own, which an exception with an empty message cannot be
// confused with.
std::string failureOf(QCoro::Task<> task) {
    try {
        runTask(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

TEST(VessixLib, OperationsFailAtOnceBeforeInit) {
    VessixLib lib;
    EXPECT_FALSE(lib.isInitialised());
    try {
        lib.api();
        FAIL() << "api() before init must throw";
    } catch (const VessixError& e) {
        EXPECT_STREQ(
            e.what(),
            "The native bridge has not been initialised: await VessixLib.init() before using it");
    }
}

// The address of the api object shows that the refused init did not replace it, and a real server
// start shows that it still works.
TEST(VessixLib, SecondInitFailsAndKeepsTheFirst) {
    VessixLib lib;
    runTask(lib.init(ostrune::test::vessixLibrary()));
    ASSERT_TRUE(lib.isInitialised());
    VessixLibApi* first = &lib.api();
    EXPECT_EQ(failureOf(lib.init(ostrune::test::vessixLibrary())),
              "The native bridge is already initialised: it must not be initialised twice");
    EXPECT_EQ(&lib.api(), first);

    // Still working: the server starts and reports Ready.
    test::TempHome home;
    auto frames = lib.api().restartIpcServer(home.file(QStringLiteral("ipc/QuellixSocket_7.sock")));
    QByteArray firstFrame;
    // Keeps the first frame and ignores later ones, so the check below does not depend on how many
    // arrive.
    frames->listen([&](const QByteArray& frame) {
        if (firstFrame.isEmpty())
            firstFrame = frame;
    });
    // Waits by suspending, which lets the event loop deliver the frame. The coroutine reads its
    // captures through the lambda object, and that temporary lives until the end of this
    // statement, after runTask has returned.
    runTask([&]() -> QCoro::Task<> {
        while (firstFrame.isEmpty())
            co_await sleepFor(std::chrono::milliseconds(5));
    }());
    EXPECT_EQ(firstFrame, QByteArray(1, char(VESSIX_FRAME_READY)));
    // Stops the server while the temporary home and firstFrame, which the listener writes to,
    // still exist.
    runTask(lib.api().stopIpcServer());
}

TEST(VessixLib, ContentHashMismatchStatesBothValues) {
    VessixLib lib;
    const std::string error = failureOf(lib.init(ostrune::test::vessixMismatch()));
    EXPECT_EQ(error,
              QStringLiteral(
                  "Content hash mismatch: the binding expects %1 but the library %2 reports 12345; "
                  "the application and the native bridge library were built from different "
                  "versions of the interface")
                  .arg(VessixLib::contentHash)
                  .arg(ostrune::test::vessixMismatch())
                  .toStdString());
    EXPECT_FALSE(lib.isInitialised());
}

// Both failures use the same VessixLib: a failed init must not count as the first one, or the
// second call would report that the bridge is already initialised.
TEST(VessixLib, LoaderFailuresNameWhatWasTried) {
    VessixLib lib;
    const std::string missingEntry = failureOf(lib.init(ostrune::test::vessixIncomplete()));
    EXPECT_EQ(missingEntry, "Entry point vessix_rt_init is missing in the library " +
                                ostrune::test::vessixIncomplete().toStdString());

    // Only the start of the text is compared, since what follows the parenthesis is the loader's
    // own wording. A result of 0 from rfind with position 0 means that the text begins with the
    // given prefix.
    const std::string notFound = failureOf(lib.init(QStringLiteral("/nonexistent/libvessix.so")));
    EXPECT_EQ(
        notFound.rfind(
            "Cannot load the native bridge library vessix; tried: /nonexistent/libvessix.so (", 0),
        0u)
        << notFound;
    EXPECT_FALSE(lib.isInitialised());
}

// A library stand-in that records each dispatch and answers through the port manager.
struct Recorded {
    int64_t port;
    int32_t functionId;
    // A copy of the bytes, so it can be inspected after the dispatch has returned.
    QByteArray args;
};
// Global because the entry point is a plain function pointer and cannot carry state; SetUp resets
// all three before each test.
std::vector<Recorded> gCalls;
std::string gReplyError;
bool gDoneAtOnce = false;

// Answers before it returns, so the caller must cope with a reply that arrives during its own
// call. Success is a lone tag byte; an error adds a four-byte length and the text, so "No core is
// connected" makes 1 + 4 + 20 = 25 bytes.
int32_t recordDispatch(int64_t port, int32_t functionId, const uint8_t* args, int32_t length) {
    gCalls.push_back({port, functionId, QByteArray(reinterpret_cast<const char*>(args), length)});
    if (gDoneAtOnce)
        return VESSIX_DISPATCH_DONE;
    std::string reply(1, char(gReplyError.empty() ? VESSIX_MSG_OK : VESSIX_MSG_ERROR));
    if (!gReplyError.empty()) {
        const auto n = int32_t(gReplyError.size());
        reply.append(reinterpret_cast<const char*>(&n), 4).append(gReplyError);
    }
    PortManager::post(port, reinterpret_cast<const uint8_t*>(reply.data()), int32_t(reply.size()));
    return 0;
}

// Copies the integer as it lies in memory, so the result is little-endian only on such a machine;
// ArgumentsAreSerialisedByFunctionId checks that.
QByteArray le32(int32_t n) {
    return QByteArray(reinterpret_cast<const char*>(&n), 4);
}

struct VessixApiForms : ::testing::Test {
    void SetUp() override {
        gCalls.clear();
        gReplyError.clear();
        gDoneAtOnce = false;
        PortManager::instance();
    }
    // Only the dispatch entry is set, so these tests must keep to calls that need no other entry
    // point. Declared before api, which is built from it.
    VessixEntryPoints entry{nullptr, nullptr, nullptr, &recordDispatch};
    VessixLibApiImpl api{entry};
};

TEST_F(VessixApiForms, ArgumentsAreSerialisedByFunctionId) {
    runTask(api.initApp());
    runTask(api.sendIpcMessage(QByteArray()));
    runTask(api.sendIpcMessage(QByteArray("{\"a\":1}")));
    runTask(api.stopIpcServer());
    ASSERT_EQ(gCalls.size(), 4u);
    EXPECT_EQ(gCalls[0].functionId, 1);
    EXPECT_TRUE(gCalls[0].args.isEmpty());
    EXPECT_EQ(gCalls[1].functionId, 5);
    EXPECT_EQ(gCalls[1].args, le32(0));  // a count of 0 and no bytes
    // Byte arguments travel as a count followed by the bytes: 4 + 7 = 11 here.
    EXPECT_EQ(gCalls[2].args, le32(7) + QByteArray("{\"a\":1}"));
    EXPECT_EQ(gCalls[3].functionId, 6);
    EXPECT_TRUE(gCalls[3].args.isEmpty());
    EXPECT_EQ(le32(1), QByteArray("\x01\x00\x00\x00", 4));  // little-endian on this machine

    // A call the library finished at once completes without a reply on its port.
    gDoneAtOnce = true;
    runTask(api.sendIpcMessage("now"));
    EXPECT_FALSE(PortManager::instance().isOpen(gCalls.back().port));
}

TEST_F(VessixApiForms, RestartSendsUtf8PathAndTheStreamPort) {
    const QString path = QStringLiteral("/tmp/ø/QuellixSocket_1.sock");  // 27 characters, 28 bytes
    auto stream = api.restartIpcServer(path);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].functionId, 4);
    const QByteArray utf8 = path.toUtf8();
    ASSERT_EQ(utf8.size(), 28);
    // Two counted strings in a row: the count 28 at offset 0, the path at 4 to 31, the second
    // count at 32 and the port's text from 36. Counting characters instead of bytes would give 27
    // and shift everything after the path.
    const QByteArray args = gCalls[0].args;
    EXPECT_EQ(args.left(4), le32(28));
    EXPECT_EQ(args.mid(4, 28), utf8);
    const QByteArray portText = args.mid(36);
    int32_t count;
    std::memcpy(&count, args.constData() + 32, 4);
    EXPECT_EQ(count, portText.size());
    bool ok = false;
    // The port crosses as decimal text; ok tells text that is not a number from a real 0.
    const int64_t framePort = portText.toLongLong(&ok);
    ASSERT_TRUE(ok);

    // Items, errors and the end posted to that port reach the stream in order.
    QList<QByteArray> items;
    QStringList errors;
    bool done = false;
    stream->listen([&](const QByteArray& item) { items << item; },
                   [&](const QString& e) { errors << e; }, [&] { done = true; });
    // withValue separates a message that is a lone tag, such as the end of the stream, from one
    // that carries a value, which has a count even when empty.
    const auto postTagged = [&](uint8_t tag, const QByteArray& value, bool withValue) {
        QByteArray m(1, char(tag));
        if (withValue)
            m += le32(int32_t(value.size())) + value;
        PortManager::post(framePort, reinterpret_cast<const uint8_t*>(m.constData()),
                          int32_t(m.size()));
    };
    postTagged(VESSIX_MSG_ITEM, QByteArray("\x00", 1), true);
    // Posted between two items to show that an error does not end the stream: the item after it
    // must still arrive.
    postTagged(VESSIX_MSG_STREAM_ERROR, "broken pipe", true);
    postTagged(VESSIX_MSG_ITEM, QByteArray("\x03{}"), true);
    postTagged(VESSIX_MSG_STREAM_END, {}, false);
    // Lets the posted messages be delivered before the results are compared.
    runTask(stream->done());
    EXPECT_EQ(items, (QList<QByteArray>{QByteArray("\x00", 1), QByteArray("\x03{}")}));
    EXPECT_EQ(errors, QStringList{QStringLiteral("broken pipe")});
    EXPECT_TRUE(done);
    EXPECT_FALSE(PortManager::instance().isOpen(framePort));
}

TEST_F(VessixApiForms, ErrorReplyFailsWithTheLibraryText) {
    // Stays set for both calls below, so each must fail with exactly this text and nothing added.
    gReplyError = "No core is connected";
    EXPECT_EQ(failureOf(api.sendIpcMessage("x")), "No core is connected");
    EXPECT_EQ(failureOf(api.stopIpcServer()), "No core is connected");
}

}  // namespace
