#include "version.h"

namespace ostrune {
// The one exported symbol of the library's own; everything else comes from the folder libraries.
const char* appVersion() {
    return kAppVersion;
}
}  // namespace ostrune
