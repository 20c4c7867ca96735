#pragma once

#include <QString>
#include <functional>

namespace ostrune {

// Where the host's messages on the "window_ext" channel come from: every quit request of the
// system arrives as "shouldTerminate" and is left to the application.
class QuitRequestSource {
public:
    using Handler = std::function<void(const QString& method)>;
    virtual ~QuitRequestSource() = default;
    // Replaces the handler; an empty one drops the messages.
    virtual void setHandler(Handler handler) = 0;
};

}  // namespace ostrune
