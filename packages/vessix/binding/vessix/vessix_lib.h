#pragma once

// The application's one way into the native bridge library: VessixLib opens and checks the
// library once; VessixLibApi carries its four operations by function id.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "vessix/stream.h"

class QLibrary;

namespace ostrune {

// A failure reported by the library, or by the binding on its behalf.
class VessixError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using FrameStream = Stream<QByteArray>;

class VessixLibApi {
public:
    virtual ~VessixLibApi() = default;
    virtual QCoro::Task<> initApp() = 0;
    // Gives the frame stream at once; the call itself completes in the background.
    virtual std::shared_ptr<FrameStream> restartIpcServer(const QString& socketPath) = 0;
    virtual QCoro::Task<> sendIpcMessage(const QByteArray& message) = 0;
    virtual QCoro::Task<> stopIpcServer() = 0;
    // From now on only the process pid may connect; takes effect before the call returns.
    virtual QCoro::Task<> allowIpcPeer(qint64 pid) = 0;
};

// The serialised forms of the arguments: fields back to back in argument order.
namespace vessix_args {
// A 32-bit signed count in the machine's byte order, then the bytes.
void appendBytes(QByteArray& out, const QByteArray& bytes);
// The UTF-8 bytes, as a byte list.
void appendText(QByteArray& out, const QString& text);
// The decimal number of the receive port, as a text.
void appendStreamPort(QByteArray& out, int64_t port);
}  // namespace vessix_args

// The entry points the run time binds in the library.
struct VessixEntryPoints {
    int32_t (*contentHash)() = nullptr;
    int32_t (*rtInit)(int32_t (*post)(int64_t, const uint8_t*, int32_t)) = nullptr;
    void (*rtShutdown)() = nullptr;
    // Returns 1 when the call succeeded at once (nothing is posted), else 0.
    int32_t (*dispatch)(int64_t replyPort, int32_t functionId, const uint8_t* args,
                        int32_t length) = nullptr;
};

class VessixLibApiImpl final : public VessixLibApi {
public:
    explicit VessixLibApiImpl(VessixEntryPoints entry) : _entry(entry) {}
    QCoro::Task<> initApp() override;
    std::shared_ptr<FrameStream> restartIpcServer(const QString& socketPath) override;
    QCoro::Task<> sendIpcMessage(const QByteArray& message) override;
    QCoro::Task<> stopIpcServer() override;
    QCoro::Task<> allowIpcPeer(qint64 pid) override;

private:
    QCoro::Task<> call(int32_t functionId, QByteArray args);
    VessixEntryPoints _entry;
};

class VessixLib {
public:
    // The content hash this binding was generated with.
    static const int32_t contentHash;

    static VessixLib& instance();
    VessixLib();
    ~VessixLib();

    // Opens the library (an explicit path, or the default places when empty), checks its
    // content hash, starts its run time and runs initApp. Once per process.
    QCoro::Task<> init(QString libraryPath = {});
    bool isInitialised() const { return _api != nullptr; }
    // The operations; fails at once before init has completed its checks.
    VessixLibApi& api();

private:
    std::unique_ptr<QLibrary> _library;
    std::unique_ptr<VessixLibApi> _api;
};

}  // namespace ostrune
