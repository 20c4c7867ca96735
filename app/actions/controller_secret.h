#pragma once

// The secret that guards the core's control interface while the user keeps it open: one per
// installation, made on first use and kept in the credential store, never in the settings.

#include <QString>

#include "common/async.h"

namespace ostrune {

class CredentialStore;

inline constexpr char kControllerSecretKey[] = "externalControllerSecret";

// 32 random bytes of the system's generator, base64url without padding.
QString makeControllerSecret();

// The stored secret, made and stored when there is none. Throws CredentialStoreError when the
// store cannot be read or written (also when there is no store).
QCoro::Task<QString> controllerSecret(CredentialStore* store);
// The same, from the store of this process.
QCoro::Task<QString> controllerSecret();

}  // namespace ostrune
