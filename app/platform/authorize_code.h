#pragma once

namespace ostrune {

// Outcome of asking for the privileged core copy: none (it was already usable), success (it
// was installed and passes its checks), error (still not usable).
enum class AuthorizeCode { none, success, error };

}  // namespace ostrune
