#pragma once

// The state layer's one way to the screen: toasts, message and option dialogs, frame callbacks
// and a few facts about the interface. The navigator, the toast queue and the root implement it;
// start-up installs that implementation, tests install a recording one.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

#include "models/brightness.h"
#include "models/common_message.h"
#include "rx/provider.h"

namespace ostrune {

// How a piece of a styled text is shown. Every piece is shown as plain text, never parsed as
// markup, so a text from outside cannot change how the dialog looks.
enum class TextRole { bodyMedium, labelLarge, headlineSmall, primaryUnderlined };

struct StyledPiece {
    QString text;
    TextRole role = TextRole::bodyMedium;

    bool operator==(const StyledPiece&) const = default;
};

using StyledText = QList<StyledPiece>;

// One piece in the body style.
inline StyledText styledText(const QString& text, TextRole role = TextRole::bodyMedium) {
    return {StyledPiece{text, role}};
}

// The pieces' texts joined, as a reader of the dialog sees them.
QString plainTextOf(const StyledText& text);

struct MessageRequest {
    QString title;
    StyledText message;
    QString confirmText;
    QString cancelText;
    // Without it only the confirm button is offered.
    bool cancelable = true;

    bool operator==(const MessageRequest&) const = default;
};

// A row of a list body: a label over its subtitle.
struct DialogRow {
    QString label;
    QString subtitle;

    bool operator==(const DialogRow&) const = default;
};

struct DialogRequest {
    QString title;
    std::variant<StyledText, QList<DialogRow>> body;
    // The buttons, in order; the dialog gives the index of the one pressed.
    QStringList actions;
    // A tap outside closes the dialog without an answer.
    bool dismissible = true;
    // The page behind is blurred.
    bool filter = true;

    bool operator==(const DialogRequest&) const = default;
};

// Every awaitable handed out completes, also when its overlay is destroyed before an answer
// (then with none).
class UiServices {
public:
    virtual ~UiServices() = default;

    virtual void showNotifier(const QString& text,
                              const std::optional<MessageActionState>& actionState) = 0;
    // True on confirm, false on cancel, none when dismissed.
    virtual QCoro::Task<std::optional<bool>> showMessage(MessageRequest request) = 0;
    // The index of the action pressed, none when dismissed.
    virtual QCoro::Task<std::optional<int>> showDialog(DialogRequest request) = 0;
    // Runs fn once the next frame has been drawn; asks for no frame itself.
    virtual void afterNextFrame(std::function<void()> fn) = 0;
    // The navigator is mounted, so dialogs and toasts have somewhere to go.
    virtual bool hasNavigator() const = 0;
    virtual void popToFirstRoute() = 0;
    virtual bool isForeground() const = 0;
    virtual Brightness platformBrightness() const = 0;
};

// The process's interface services, which start-up installs; using them before fails.
UiServices& uiServices();
// Installs them (nullptr removes them). The caller keeps ownership.
void setUiServices(UiServices* services);

// Kept alive; by default the process's services.
extern const rx::Provider<UiServices*> uiServicesProvider;

}  // namespace ostrune
