#pragma once

#include "common/async.h"
#include "rx/notifier.h"

namespace ostrune {

// Backup and restore.
class BackupAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }
};

extern const rx::NotifierProvider<BackupAction> backupActionProvider;

}  // namespace ostrune
