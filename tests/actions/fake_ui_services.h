#pragma once

// A recording UiServices: keeps every toast and dialog, answers dialogs from a script or when a
// test says so, and runs frame callbacks only when a test draws a frame. Whatever is still
// unanswered when it goes completes with none, as a destroyed overlay would.

#include <QList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "actions/ui_services.h"
#include "common/async.h"

namespace ostrune::test {

class FakeUiServices final : public UiServices {
public:
    struct Toast {
        QString text;
        std::optional<MessageActionState> actionState;
    };

    ~FakeUiServices() override;

    void showNotifier(const QString& text,
                      const std::optional<MessageActionState>& actionState) override;
    QCoro::Task<std::optional<bool>> showMessage(MessageRequest request) override;
    QCoro::Task<std::optional<int>> showDialog(DialogRequest request) override;
    void afterNextFrame(std::function<void()> fn) override { _frameCallbacks.push_back(fn); }
    bool hasNavigator() const override { return navigator; }
    void popToFirstRoute() override { ++pops; }
    bool isForeground() const override { return foreground; }
    Brightness platformBrightness() const override { return brightness; }

    // Runs the callbacks registered before this frame.
    void drawFrame();
    // Answers the oldest unanswered message or dialog.
    void answerMessage(std::optional<bool> answer);
    void answerDialog(std::optional<int> answer);
    qsizetype openMessages() const { return static_cast<qsizetype>(_openMessages.size()); }

    bool navigator = true;
    bool foreground = true;
    Brightness brightness = Brightness::light;
    // showNotifier throws this text when set, as a broken toast queue would.
    std::optional<QString> failToasts;
    // Answers given at once, in order; without one a dialog waits for the test.
    std::deque<std::optional<bool>> scriptedMessageAnswers;
    std::deque<std::optional<int>> scriptedDialogAnswers;

    QList<Toast> toasts;
    QList<MessageRequest> messages;
    QList<DialogRequest> dialogs;
    int pops = 0;

private:
    std::vector<std::function<void()>> _frameCallbacks;
    std::deque<Completer<std::optional<bool>>> _openMessages;
    std::deque<Completer<std::optional<int>>> _openDialogs;
};

}  // namespace ostrune::test
