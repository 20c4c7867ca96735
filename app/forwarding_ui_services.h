#pragma once

#include <QPointer>

#include "actions/ui_services.h"

class QWidget;

namespace ostrune {

class PlatformColours;

// The interface services start-up is given before any interface exists. Until the root connects
// its own, there is no navigator: dialogs answer none, toasts go nowhere, and frame callbacks
// run on the main window's frames. The facts about the platform are answered all along.
class ForwardingUiServices final : public UiServices {
public:
    ForwardingUiServices(QWidget* window, PlatformColours* colours);

    // nullptr disconnects; the caller keeps ownership.
    void connectTo(UiServices* target) { _target = target; }
    UiServices* target() const { return _target; }

    void showNotifier(const QString& text,
                      const std::optional<MessageActionState>& actionState) override;
    QCoro::Task<std::optional<bool>> showMessage(MessageRequest request) override;
    QCoro::Task<std::optional<int>> showDialog(DialogRequest request) override;
    void afterNextFrame(std::function<void()> fn) override;
    bool hasNavigator() const override;
    void popToFirstRoute() override;
    bool isForeground() const override;
    Brightness platformBrightness() const override;

private:
    QPointer<QWidget> _window;
    PlatformColours* _colours;
    UiServices* _target = nullptr;
};

}  // namespace ostrune
