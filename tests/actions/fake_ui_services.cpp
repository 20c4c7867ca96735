/*
 * Each request is recorded first and then answered in one of two ways: at once from the front of a
 * script, or later, by keeping a copy of its completer in a queue that is emptied oldest first.
 * The copy shares its state with the future already returned, so completing it ends the caller's
 * wait. Frame callbacks are kept apart from both until a frame is drawn.
 */
#include "fake_ui_services.h"

#include <stdexcept>

namespace ostrune::test {

FakeUiServices::~FakeUiServices() {
    while (!_openMessages.empty())
        answerMessage(std::nullopt);
    while (!_openDialogs.empty())
        answerDialog(std::nullopt);
}

void FakeUiServices::showNotifier(const QString& text,
                                  const std::optional<MessageActionState>& actionState) {
    if (failToasts)
        throw std::runtime_error(failToasts->toStdString());
    toasts.append({text, actionState});
}

QCoro::Task<std::optional<bool>> FakeUiServices::showMessage(MessageRequest request) {
    messages.append(std::move(request));
    Completer<std::optional<bool>> answer;
    if (!scriptedMessageAnswers.empty()) {
        answer.complete(scriptedMessageAnswers.front());
        scriptedMessageAnswers.pop_front();
    } else {
        _openMessages.push_back(answer);
    }
    return answer.future();
}

QCoro::Task<std::optional<int>> FakeUiServices::showDialog(DialogRequest request) {
    dialogs.append(std::move(request));
    Completer<std::optional<int>> answer;
    if (!scriptedDialogAnswers.empty()) {
        answer.complete(scriptedDialogAnswers.front());
        scriptedDialogAnswers.pop_front();
    } else {
        _openDialogs.push_back(answer);
    }
    return answer.future();
}

void FakeUiServices::drawFrame() {
    std::vector<std::function<void()>> due;
    // A callback may register another one. After the swap that one lands in the emptied member,
    // waits for the next frame and cannot disturb the loop.
    due.swap(_frameCallbacks);
    for (const auto& fn : due)
        fn();
}

void FakeUiServices::answerMessage(std::optional<bool> answer) {
    if (_openMessages.empty())
        throw std::logic_error("no message is open");
    Completer<std::optional<bool>> open = _openMessages.front();
    // Taken off the queue before it completes, because completing may resume code that opens the
    // next message.
    _openMessages.pop_front();
    open.complete(answer);
}

void FakeUiServices::answerDialog(std::optional<int> answer) {
    if (_openDialogs.empty())
        throw std::logic_error("no dialog is open");
    Completer<std::optional<int>> open = _openDialogs.front();
    _openDialogs.pop_front();
    open.complete(answer);
}

}  // namespace ostrune::test
