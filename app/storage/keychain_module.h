#pragma once

// What the keychain module and the application share. The module links only Qt and the
// keychain library, so that library is mapped only once a secret is first read or written.

#include <QString>
#include <functional>

namespace ostrune {

class KeychainModule {
public:
    // Raised with every change to this class, so a module of another build is refused.
    static constexpr int kInterfaceVersion = 1;

    enum class Outcome { done, notFound, failed };
    struct Reply {
        Outcome outcome = Outcome::failed;
        // The secret read, or the store's reason for a failure; never both.
        QString text;
    };
    using Done = std::function<void(Reply)>;

    // Each operation runs on the calling thread's event loop and calls done there once.
    // The system keychain only: never a plain-file fallback.
    virtual void read(const QString& service, const QString& key, Done done) const = 0;
    virtual void write(const QString& service, const QString& key, const QString& secret,
                       Done done) const = 0;
    virtual void remove(const QString& service, const QString& key, Done done) const = 0;

protected:
    ~KeychainModule() = default;
};

}  // namespace ostrune

// The module's one entry point: its store access, which lives as long as the process, or null
// when the module was built for another interface version.
#define OSTRUNE_KEYCHAIN_MODULE_ENTRY "ostrune_keychain_module"
#define OSTRUNE_KEYCHAIN_MODULE_FILE "ostrune_keychain_module.so"
