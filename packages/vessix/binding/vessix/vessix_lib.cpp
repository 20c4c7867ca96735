/*
 * Loads the native library, checks it, and turns its operations into coroutines. init() has to
 * bind the entry points and hand over the posting function before api() gives access to the
 * operations. call() then opens a port for one reply, dispatches the serialised arguments and
 * waits on a OneShot that the port's handler completes. restartIpcServer() opens a second,
 * longer-lived port as well, whose handler feeds a FrameStream until the stream's end. Operations
 * that stop a server first release posters waiting for room, since the UI thread may be waiting
 * for them.
 */
#include "vessix/vessix_lib.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>
#include <cstring>

#include "vessix.h"
#include "vessix/port_manager.h"
#include "vessix_content_hash.h"

namespace ostrune {

const int32_t VessixLib::contentHash = VESSIX_CONTENT_HASH_VALUE;

namespace vessix_args {

// The three bytes "abc" become seven: the count 3 in four bytes, then the text. An empty list is
// just a count of 0.
void appendBytes(QByteArray& out, const QByteArray& bytes) {
    const auto count = static_cast<int32_t>(bytes.size());
    out.append(reinterpret_cast<const char*>(&count), sizeof count);
    out.append(bytes);
}

void appendText(QByteArray& out, const QString& text) {
    appendBytes(out, text.toUtf8());
}

// Port 12 is written as the count 2 and the digits "12", not as a binary integer.
void appendStreamPort(QByteArray& out, int64_t port) {
    appendText(out, QString::number(port));
}

}  // namespace vessix_args

namespace {

// Runs a call whose outcome nobody waits for, so its failure goes nowhere.
QCoro::Task<> detach(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// Null until init() has passed its checks, and again once the hook has run.
void (*gShutdownHook)() = nullptr;

// Waits are released first: the hook stops every thread of the library, and one blocked in
// postFrame() could not finish while the UI thread sits in here.
void runShutdownHook() {
    PortManager::instance().releaseFrameWaits();
    if (gShutdownHook)
        gShutdownHook();
    gShutdownHook = nullptr;
}

}  // namespace

// The port is opened before dispatch because a library thread may post the outcome before dispatch
// returns. Delivery goes through the event loop, so the handler cannot run in the middle of this
// code. The handler's copy of reply shares its state with the local one, which is how completing
// the copy resumes this coroutine.
QCoro::Task<> VessixLibApiImpl::call(int32_t functionId, QByteArray args) {
    PortManager& ports = PortManager::instance();
    OneShot reply;
    const PortManager::Port port =
        ports.open([reply](uint8_t tag, const QByteArray& value) mutable {
            if (reply.isCompleted())
                return;
            // Any tag other than OK fails the call; an item, for example, gives "Unexpected reply
            // 2".
            if (tag == VESSIX_MSG_OK) {
                reply.complete();
            } else {
                const QString text = tag == VESSIX_MSG_ERROR
                                         ? QString::fromUtf8(value)
                                         : QStringLiteral("Unexpected reply %1").arg(int(tag));
                reply.completeError(std::make_exception_ptr(VessixError(text.toStdString())));
            }
        });
    const int32_t outcome =
        _entry.dispatch(port, functionId, reinterpret_cast<const uint8_t*>(args.constData()),
                        static_cast<int32_t>(args.size()));
    // The library has copied what it keeps, so a large message need not stay in memory during the
    // wait.
    args = QByteArray();
    // Nothing is posted in this case, so waiting for a reply would never end.
    if (outcome == VESSIX_DISPATCH_DONE) {
        ports.close(port);
        co_return;
    }
    try {
        auto wait = reply.wait();
        co_await std::move(wait);
    } catch (...) {
        // The port is closed on failure too, or its handler would stay in the table.
        ports.close(port);
        throw;
    }
    ports.close(port);
}

QCoro::Task<> VessixLibApiImpl::initApp() {
    return call(VESSIX_FN_INIT_APP, {});
}

std::shared_ptr<FrameStream> VessixLibApiImpl::restartIpcServer(const QString& socketPath) {
    auto stream = FrameStream::create();
    PortManager& ports = PortManager::instance();
    // The old server stops inside the call, with this thread waiting for its thread.
    ports.releaseFrameWaits();
    // Weak, so the open port does not keep the stream alive; once the stream is gone, its frames
    // are discarded.
    const std::weak_ptr<FrameStream> weak = stream;
    // The handler needs its own port number, which exists only after openFrames() returns. Filling
    // it in afterwards is early enough, because deliveries wait for the event loop.
    auto portOf = std::make_shared<PortManager::Port>(0);
    const PortManager::Port framePort =
        ports.openFrames([weak, portOf](uint8_t tag, const QByteArray& value) {
            // Comes before the check on the stream, so the port is closed even when nobody holds
            // the stream any more.
            if (tag == VESSIX_MSG_STREAM_END)
                PortManager::instance().close(*portOf);
            auto s = weak.lock();
            if (!s)
                return;
            switch (tag) {
                case VESSIX_MSG_ITEM:
                    s->add(value);
                    break;
                case VESSIX_MSG_STREAM_ERROR:
                    s->addError(QString::fromUtf8(value));
                    break;
                case VESSIX_MSG_STREAM_END:
                    s->close();
                    break;
                default:
                    break;
            }
        });
    *portOf = framePort;  // the port closes with the stream's end
    QByteArray args;
    vessix_args::appendText(args, socketPath);
    vessix_args::appendStreamPort(args, framePort);
    detach(call(VESSIX_FN_RESTART_IPC_SERVER, std::move(args)));
    return stream;
}

QCoro::Task<> VessixLibApiImpl::sendIpcMessage(const QByteArray& message) {
    QByteArray args;
    // The extra 4 bytes hold the count, so a 100-byte message is built in one allocation of at
    // least 104.
    args.reserve(message.size() + 4);
    vessix_args::appendBytes(args, message);
    return call(VESSIX_FN_SEND_IPC_MESSAGE, std::move(args));
}

QCoro::Task<> VessixLibApiImpl::stopIpcServer() {
    // A library thread waiting for room in postFrame() depends on the UI thread to make it, which
    // cannot happen while the UI thread waits for the server to stop.
    PortManager::instance().releaseFrameWaits();
    return call(VESSIX_FN_STOP_IPC_SERVER, {});
}

QCoro::Task<> VessixLibApiImpl::allowIpcPeer(qint64 pid) {
    QByteArray args;
    vessix_args::appendText(args, QString::number(pid));
    return call(VESSIX_FN_ALLOW_IPC_PEER, std::move(args));
}

VessixLib::VessixLib() = default;
VessixLib::~VessixLib() = default;

VessixLib& VessixLib::instance() {
    static VessixLib lib;
    return lib;
}

// Works from the moment init() has set _api, which is before initApp has finished.
VessixLibApi& VessixLib::api() {
    if (!_api) {
        throw VessixError(
            "The native bridge has not been initialised: await VessixLib.init() before using it");
    }
    return *_api;
}

// A failure to load, bind or match the hash leaves _api null, so init() may be tried again.
QCoro::Task<> VessixLib::init(QString libraryPath) {
    if (_api)
        throw VessixError(
            "The native bridge is already initialised: it must not be initialised twice");

    QStringList candidates;
    // An explicit path is the sole candidate; the default places are not tried after it.
    if (!libraryPath.isEmpty()) {
        candidates << libraryPath;
    } else {
        const QString appDir = QCoreApplication::applicationDirPath();
        candidates << QDir(appDir).filePath(QStringLiteral("../Frameworks/vessix.framework/vessix"))
                   << QDir(appDir).filePath(QStringLiteral("vessix.framework/vessix"))
                   << QDir(appDir).filePath(QStringLiteral("libvessix.so"))
                   << QDir(appDir).filePath(QStringLiteral("../lib/libvessix.so"));
        // Never the loader's search path: only the copy shipped beside the application runs.
    }
    auto library = std::make_unique<QLibrary>();
    QStringList tried;
    bool loaded = false;
    for (const QString& candidate : candidates) {
        library->setFileName(candidate);
        if (library->load()) {
            loaded = true;
            break;
        }
        // The reason is kept for each candidate, as the next attempt replaces the library's error
        // text.
        tried << QStringLiteral("%1 (%2)").arg(candidate, library->errorString());
    }
    if (!loaded) {
        throw VessixError(QStringLiteral("Cannot load the native bridge library vessix; tried: %1")
                              .arg(tried.join(QStringLiteral("; ")))
                              .toStdString());
    }

    VessixEntryPoints entry;
    // Throws on a missing symbol, so no pointer in entry is null once the four calls below have
    // passed.
    const auto bind = [&](const char* name) {
        QFunctionPointer fn = library->resolve(name);
        if (!fn) {
            throw VessixError(QStringLiteral("Entry point %1 is missing in the library %2")
                                  .arg(QLatin1String(name), library->fileName())
                                  .toStdString());
        }
        return fn;
    };
    entry.contentHash = reinterpret_cast<decltype(entry.contentHash)>(bind("vessix_content_hash"));
    entry.rtInit = reinterpret_cast<decltype(entry.rtInit)>(bind("vessix_rt_init"));
    entry.rtShutdown = reinterpret_cast<decltype(entry.rtShutdown)>(bind("vessix_rt_shutdown"));
    entry.dispatch = reinterpret_cast<decltype(entry.dispatch)>(bind("vessix_dispatch"));

    // Compared before rtInit, so a library with another interface is never given the posting
    // function.
    const int32_t libraryHash = entry.contentHash();
    if (libraryHash != contentHash) {
        throw VessixError(
            QStringLiteral("Content hash mismatch: the binding expects %1 but the library %2 "
                           "reports %3; the application and the native bridge library were "
                           "built from different versions of the interface")
                .arg(contentHash)
                .arg(library->fileName())
                .arg(libraryHash)
                .toStdString());
    }

    // Run-time start-up: the port manager, message posting, and a shutdown hook that stops
    // the library's threads before the application object goes away.
    PortManager::instance();
    // The manager must exist by now, since post() answers -1 without one.
    entry.rtInit(&PortManager::post);
    // A hook already set means the routine is registered, and registering it again would run it
    // twice.
    if (!gShutdownHook)
        qAddPostRoutine(runShutdownHook);
    gShutdownHook = entry.rtShutdown;
    _library = std::move(library);  // stays loaded for the life of the process

    // Set before the wait, so a second init() is refused while initApp is still running, and also
    // after initApp has failed.
    _api = std::make_unique<VessixLibApiImpl>(entry);
    co_await _api->initApp();
}

}  // namespace ostrune
