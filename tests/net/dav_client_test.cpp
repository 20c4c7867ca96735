/*
 * Tests the WebDAV client's ping, backup and restore against two kinds of peer. A real apache
 * server, shared by its suite, covers logins, round trips and refused requests; small loopback
 * listeners cover silence, broken transfers and connections that never come up. Each test gets its
 * own temporary home, published as the global path object while the test runs. The time-out tests
 * hold a running coroutine, pump the Qt event loop in real time and advance a virtual clock by
 * hand. Through all failures runs one rule: the local archive keeps its old content.
 */
#include "net/dav_client.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <vector>

#include "apache_dav_server.h"
#include "common/app_path.h"
#include "models/dav_props.h"
#include "run_task.h"
#include "temp_home.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::ApacheDavServer;
using test::runTask;
using test::TempHome;
using test::VirtualScheduler;

using test::readAll;
using test::writeFile;

namespace {

// The same seed gives the same bytes, so a failing run can be repeated. The values cover 0 to 255,
// so zero bytes and line breaks occur in the archives as well.
QByteArray noise(qsizetype n, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray out(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(gen.bounded(256));
    return out;
}

// Measures real time, not the virtual clock. The condition is tested before the deadline in each
// round, so one that already holds succeeds without any event being handled.
bool pumpUntil(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Used before a check that something has not happened: the pending events get a chance to run
// first, so that "not done" means something.
void pumpFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A coroutine started now and watched by hand, so a test decides when virtual time moves.
template <typename T>
struct Pending {
    // These three must be declared before runner. Members are initialized in order of declaration,
    // and the coroutine may write its result while runner is being constructed; a later
    // initialization would wipe it out.
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QCoro::Task<> runner;
    explicit Pending(QCoro::Task<T> task)
        : runner(test::detail::capture(std::move(task), value, error, done)) {}
    // The running coroutine reports into the fields of this object, so a copy would not receive
    // its result.
    Pending(const Pending&) = delete;

    std::string errorText() const {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "<no error>";
    }
};

// Returns the bare text only for a DAVError. Any other exception gets the prefix "<other> ", so a
// test that compares the whole text checks the error's type too. A task that finishes gives "<no
// error>", whether its result is true or false.
std::string failureOf(QCoro::Task<bool> task) {
    try {
        runTask(std::move(task));
        return "<no error>";
    } catch (const DAVError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("<other> ") + e.what();
    }
}

// Answers each request in turn with the next canned reply; past the list, it stays silent.
struct ScriptedServer {
    struct Reply {
        QByteArray bytes;
        bool close = false;
    };
    QTcpServer server;
    QList<Reply> replies;
    // Holds each complete request, header and body, in order of arrival.
    QList<QByteArray> requests;

    ScriptedServer() {
        server.listen(QHostAddress::LocalHost, 0);
        // The server lives in the test's own thread, so it accepts and answers only while the
        // event loop is being run.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Data arrives in arbitrary pieces, so each connection needs a buffer that lives
                // on between signals; the callback shares its ownership.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    // Loops because one read can complete more than one request. It leaves as soon
                    // as the rest is incomplete and waits for more data.
                    while (true) {
                        const qsizetype end = buffer->indexOf("\r\n\r\n");
                        if (end < 0)
                            return;
                        qsizetype length = 0;
                        // Header names are case-insensitive, so the search runs on a lower-case
                        // copy, whose positions match the original. A hit beyond the end of the
                        // header belongs to the body and is ignored below.
                        const qsizetype at = buffer->toLower().indexOf("content-length:");
                        // 15 is the length of "content-length:". For "Content-Length: 12" the cut
                        // text is " 12", which gives 12 after trimming. Without the header the
                        // length stays 0.
                        if (at >= 0 && at < end)
                            length = buffer->mid(at + 15, buffer->indexOf("\r\n", at) - at - 15)
                                         .trimmed()
                                         .toLongLong();
                        // The 4 counts the blank line that ends the header. A 100-byte header
                        // followed by a 12-byte body is complete at 116 bytes.
                        if (buffer->size() < end + 4 + length)
                            return;
                        requests.append(buffer->left(end + 4 + length));
                        buffer->remove(0, end + 4 + length);
                        // The request has been recorded by now, so a test can wait for it even
                        // though no answer follows.
                        if (replies.isEmpty())
                            continue;
                        const Reply reply = replies.takeFirst();
                        socket->write(reply.bytes);
                        // Qt sends the bytes already written before it closes, so the client
                        // receives the shortened reply first and then sees the connection end.
                        if (reply.close)
                            socket->disconnectFromHost();
                    }
                });
            }
        });
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/dav/").arg(server.serverPort());
    }
};

// The zero length tells the client that the reply is complete, so it need not wait for the
// connection to close.
const QByteArray kCreated = "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n";

struct DavFixture : ::testing::Test {
    TempHome home;
    // Built from home, so it must be declared after it.
    AppPath paths{AppDirs{home.path(), home.file("tmp"), home.path(), home.path(), home.path()}};

    void SetUp() override { setAppPath(&paths); }
    // The global pointer is cleared while paths still exists; otherwise it would point to a
    // destroyed fixture.
    void TearDown() override { setAppPath(nullptr); }

    // Includes hidden entries, so a leftover partial download shows up under any name.
    QStringList homeEntries() const {
        return QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

// Against a real WebDAV server; one for the whole suite.
struct DavServerTest : DavFixture {
    static inline ApacheDavServer* server = nullptr;
    static inline QString startError;

    // Leaves server null both when the program is missing and when the start fails. The per-test
    // setup tells the two apart: the first skips the test, the second fails it with the stored
    // reason.
    static void SetUpTestSuite() {
        if (ApacheDavServer::program().isEmpty())
            return;
        server = new ApacheDavServer;
        if (!server->start(&startError)) {
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        if (ApacheDavServer::program().isEmpty())
            GTEST_SKIP() << "apache2 is not installed (Debian package apache2-bin); "
                            "the WebDAV tests need a real server";
        ASSERT_TRUE(server) << startError.toStdString();
        DavFixture::SetUp();
    }

    static DAVAccount account(const QString& location, const QString& fileName = "backup.zip",
                              const QString& password = ApacheDavServer::password) {
        return DAVAccount{server->url(location), ApacheDavServer::user, password, fileName};
    }
};

TEST_F(DavServerTest, PingTellsWhetherTheServerAnswers) {
    int closedPort = 0;
    {
        // The probe closes at the end of this block, which leaves a port where nothing listens.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    const QString wrong = "not the password";
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort);
    // Each kind of failure, from a wrong password to an address that is none, must come back as
    // false and not as an exception.
    const struct {
        const char* label;
        DAVAccount account;
        bool expected;
    } cases[] = {
        {"basic", account("basic/"), true},
        {"digest", account("digest/"), true},
        {"no authentication", account("open"), true},
        {"basic, wrong password", account("basic/", "backup.zip", wrong), false},
        {"digest, wrong password", account("digest/", "backup.zip", wrong), false},
        {"nothing listening", DAVAccount{refused, "alice", "x"}, false},
        {"not http", DAVAccount{server->url("basic/").replace("http:", "ftp:"), "alice", "x"},
         false},
        {"not an address", DAVAccount{"just words", "alice", "x"}, false},
    };
    for (const auto& c : cases) {
        DAVClient client(c.account);
        EXPECT_EQ(runTask(client.ping()), c.expected) << c.label;
    }

    int asked = 0;
    // The empty password makes the client ask the callback. The second ping must reuse the answer,
    // so the counter stays at 1.
    const DAVProps props{server->url("digest/"), ApacheDavServer::user, "", "backup.zip"};
    DAVClient stored(props, [&asked]() -> QCoro::Task<QString> {
        ++asked;
        co_return QString(ApacheDavServer::password);
    });
    EXPECT_TRUE(runTask(stored.ping())) << "an empty password is taken from the credential store";
    EXPECT_TRUE(runTask(stored.ping()));
    EXPECT_EQ(asked, 1) << "the store is asked once";
}

TEST_F(DavServerTest, BackupAndRestoreRoundTrip) {
    // One location ends in a slash and the other does not, and both must work. The second name
    // contains blanks and a "#", which would start a fragment if it went into the URL unencoded.
    const struct {
        const char* location;
        const char* fileName;
    } cases[] = {
        {"basic/", "my.zip"},
        {"digest", "Ostrune backup #2.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        DAVClient client(account(c.location, c.fileName));
        EXPECT_EQ(client.backupFile(), QString("/Ostrune/") + c.fileName);

        const QString local = home.file("tmp/archive.zip");
        const QByteArray first = noise(300 * 1024, 1);
        writeFile(local, first);
        EXPECT_TRUE(runTask(client.backup(local)));
        // Removing the slash turns "basic/" into "basic", so the file is looked for at
        // "basic/Ostrune/my.zip" in the served folder.
        const QString remote =
            server->servedPath(QString(c.location).remove('/') + "/Ostrune/" + c.fileName);
        EXPECT_EQ(readAll(remote), first);

        // The folder exists now; the server says so with 405 and the upload replaces the file.
        const QByteArray second = noise(70 * 1024, 2);
        writeFile(local, second);
        EXPECT_TRUE(runTask(client.backup(local)));
        EXPECT_EQ(readAll(remote), second);

        writeFile(home.file("backup.zip"), "older archive");
        EXPECT_TRUE(runTask(client.restore()));
        EXPECT_EQ(readAll(home.file("backup.zip")), second);
        // With the old file gone, restore has to create a new one, and its permissions are then
        // the client's choice. In Qt's flags the mask 0x0077 covers the rights of group and
        // others.
        QFile::remove(home.file("backup.zip"));
        EXPECT_TRUE(runTask(client.restore()));
        EXPECT_EQ(QFileInfo(home.file("backup.zip")).permissions() & 0x0077, 0)
            << "a new local archive is private";
    }
}

TEST_F(DavServerTest, FailuresChangeNothing) {
    writeFile(home.file("backup.zip"), "old");
    writeFile(home.file("tmp/archive.zip"), "new");

    std::string error = failureOf(DAVClient(account("basic/", "missing.zip")).restore());
    EXPECT_NE(error.find("GET /Ostrune/missing.zip: 404"), std::string::npos) << error;
    EXPECT_EQ(readAll(home.file("backup.zip")), "old");
    EXPECT_EQ(homeEntries(), QStringList({"backup.zip", "tmp"})) << "no partial download";

    // Creating the folder is the first request of both operations, so a wrong password already
    // fails there. The location "fresh" is used nowhere else, so its missing folder shows that
    // nothing was created.
    for (const char* location : {"basic/fresh/", "digest/fresh/"}) {
        DAVClient client(account(location, "backup.zip", "wrong"));
        error = failureOf(client.backup(home.file("tmp/archive.zip")));
        EXPECT_NE(error.find("MKCOL /Ostrune: 401"), std::string::npos) << error;
        // "wrong" is the password used here, so finding it would mean that the message reveals it.
        EXPECT_EQ(error.find("wrong"), std::string::npos) << "no password in errors";
        EXPECT_FALSE(QFileInfo::exists(server->servedPath(QString(location) + "Ostrune")));
        error = failureOf(client.restore());
        EXPECT_NE(error.find("401"), std::string::npos) << error;
        EXPECT_EQ(readAll(home.file("backup.zip")), "old");
    }

    const QString before = server->servedPath("open/Ostrune");
    // Covers the empty name, the two dot names, both kinds of path separator and a line break.
    // Backup and restore must refuse them with the same text.
    for (const char* name : {"", ".", "..", "../x.zip", "a/b.zip", "a\\b.zip", "x\n.zip"}) {
        DAVClient client(account("open/", name));
        EXPECT_EQ(failureOf(client.backup(home.file("tmp/archive.zip"))),
                  "The backup file name must be a plain file name")
            << name;
        EXPECT_EQ(failureOf(client.restore()), "The backup file name must be a plain file name");
    }
    // The server is shared by the suite, so this check relies on no earlier test having made a
    // backup under "open/".
    EXPECT_FALSE(QFileInfo::exists(before)) << "no request is made for a bad name";
    EXPECT_EQ(readAll(home.file("backup.zip")), "old");

    EXPECT_NE(failureOf(DAVClient(account("open/")).backup(home.file("tmp/none.zip")))
                  .find("Cannot read"),
              std::string::npos);
}

TEST_F(DavFixture, ServerThatStopsAnsweringTimesOut) {
    // Must exist before the client starts its work, so that the time limits are set on this clock.
    VirtualScheduler clock;
    ScriptedServer silent;
    DAVClient client(DAVAccount{silent.url(), "alice", "x"});
    Pending<bool> ping(client.ping());
    ASSERT_TRUE(pumpUntil([&] { return silent.requests.size() == 1; }));
    EXPECT_TRUE(silent.requests[0].startsWith("OPTIONS /dav/ HTTP/1.1"));
    EXPECT_TRUE(silent.requests[0].toLower().contains("accept-charset: utf-8"));
    EXPECT_TRUE(silent.requests[0].toLower().contains("content-type: text/xml"));
    // Qt reports the sent request from its own thread: wait for the 60 s answer limit.
    const auto answerLimitArmed = [&] { return clock.latestDueMs() >= clock.elapsedMs() + 59000; };
    ASSERT_TRUE(pumpUntil(answerLimitArmed));
    // 59 s stay just below the limit, and the 2 s that follow make 61 and cross it.
    clock.advance(59s);
    pumpFor(50);
    EXPECT_FALSE(ping.done) << "waiting for the answer may take 60 s";
    clock.advance(2s);
    ASSERT_TRUE(pumpUntil([&] { return ping.done; }));
    EXPECT_EQ(ping.value, std::optional<bool>(false));

    writeFile(home.file("backup.zip"), "old");
    ScriptedServer stalls;
    // The folder request is answered and the download is not, so the time-out falls into the
    // second step.
    stalls.replies = {{kCreated}};
    DAVClient client2(DAVAccount{stalls.url(), "alice", "x"});
    Pending<bool> restore(client2.restore());
    ASSERT_TRUE(pumpUntil([&] { return stalls.requests.size() == 2; }));
    EXPECT_TRUE(stalls.requests[0].startsWith("MKCOL /dav/Ostrune HTTP/1.1"));
    EXPECT_TRUE(stalls.requests[1].startsWith("GET /dav/Ostrune/backup.zip HTTP/1.1"));
    ASSERT_TRUE(pumpUntil(answerLimitArmed));
    clock.advance(61s);
    ASSERT_TRUE(pumpUntil([&] { return restore.done; }));
    // Unlike ping, which turns a time-out into false, restore throws and names the request that
    // got stuck.
    EXPECT_EQ(restore.errorText(), "GET /Ostrune/backup.zip: receiving timed out");
    EXPECT_EQ(readAll(home.file("backup.zip")), "old");
}

TEST_F(DavFixture, DownloadThatBreaksOffLeavesTheLocalArchive) {
    writeFile(home.file("backup.zip"), "old");
    ScriptedServer server;
    // The second reply promises 1000 bytes, sends 10 and closes. The client must notice the
    // difference and discard what it has.
    server.replies = {{kCreated},
                      {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789", true}};
    DAVClient client(DAVAccount{server.url(), "alice", "x"});
    const std::string error = failureOf(client.restore());
    // Only the start is fixed, as the rest of the text describes how the connection broke.
    EXPECT_EQ(error.rfind("GET /Ostrune/backup.zip: ", 0), 0u) << error;
    EXPECT_EQ(readAll(home.file("backup.zip")), "old");
    EXPECT_EQ(homeEntries(), QStringList({"backup.zip"})) << "no partial file";

    ScriptedServer refuses;
    // Holds a single reply. The error must name MKCOL, which shows that no upload was tried after
    // the refusal.
    refuses.replies = {{"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"}};
    EXPECT_EQ(
        failureOf(DAVClient(DAVAccount{refuses.url(), "a", "b"}).backup(home.file("backup.zip"))),
        "MKCOL /Ostrune: 403 Forbidden")
        << "any answer but 201 and 405 fails the folder step";
}

// A listener whose accept queue is full: the kernel drops new connection attempts, so a
// client's connection never comes up.
struct FullListener {
    int fd = -1;
    // The sockets stay open until destruction, because they are what keeps the queue occupied.
    std::vector<int> clients;
    quint16 port = 0;

    // Binds to a port chosen by the system, listens with the smallest queue and never accepts. It
    // then opens up to 16 connections until one does not complete, and returns false if all of
    // them do.
    bool open() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 0) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return false;
        port = ntohs(addr.sin_port);
        for (int i = 0; i < 16; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            clients.push_back(c);
            ::connect(c, reinterpret_cast<sockaddr*>(&addr), len);
            // A socket becomes writable once its connect has finished. No event within 300 ms
            // means that the kernel is no longer completing connections.
            pollfd p{c, POLLOUT, 0};
            if (::poll(&p, 1, 300) == 0)
                return true;  // this one hangs: the queue is full
        }
        return false;
    }
    ~FullListener() {
        for (int c : clients)
            ::close(c);
        if (fd >= 0)
            ::close(fd);
    }
};

TEST_F(DavFixture, ConnectionThatNeverComesUpTimesOutAfterEightSeconds) {
    FullListener listener;
    ASSERT_TRUE(listener.open());
    VirtualScheduler clock;
    DAVClient client(
        DAVAccount{QStringLiteral("http://127.0.0.1:%1/").arg(listener.port), "a", "b"});
    Pending<bool> ping(client.ping());
    // Real time for the client to begin connecting and set its limit; the virtual clock stands
    // still meanwhile.
    pumpFor(200);
    // 7.9 s are too early for the 8 s limit, and the further 200 ms bring the total to 8.1 s and
    // trigger it.
    clock.advance(7900ms);
    pumpFor(50);
    EXPECT_FALSE(ping.done);
    clock.advance(200ms);
    ASSERT_TRUE(pumpUntil([&] { return ping.done; }));
    EXPECT_EQ(ping.value, std::optional<bool>(false));

    // Uses the same client again, so a failed connection must not spoil later calls. The error
    // names MKCOL because restore sends that request first.
    Pending<bool> restore(client.restore());
    pumpFor(200);
    clock.advance(8100ms);
    ASSERT_TRUE(pumpUntil([&] { return restore.done; }));
    EXPECT_EQ(restore.errorText(), "MKCOL /Ostrune: connection timed out");
}

}  // namespace
