#pragma once

#include "actions/ui_services.h"

class QWidget;

namespace ostrune {

namespace rx {
class Container;
}

// The interface services that go through the application's root navigator: message and option
// dialogs, frame callbacks, and popping back to the first page. The application root adds toasts
// and the facts about the window to make the whole set.
class NavigatorUiServices : public UiServices {
public:
    explicit NavigatorUiServices(rx::Container& container) : _container(container) {}

    // Title, the message in the large-label style (selectable, 300 wide, scrolling above 200
    // high), Cancel (when cancelable) then Confirm: true, false, or none when dismissed.
    QCoro::Task<std::optional<bool>> showMessage(MessageRequest request) override;
    // Title, a styled body or rows of label and subtitle, one text button per action: the index
    // of the one pressed, or none when dismissed.
    QCoro::Task<std::optional<int>> showDialog(DialogRequest request) override;
    void afterNextFrame(std::function<void()> fn) override;
    bool hasNavigator() const override;
    void popToFirstRoute() override;

    // The frames of the two dialogs, as the routes show them.
    QWidget* buildMessageDialog(const MessageRequest& request) const;
    QWidget* buildDialog(const DialogRequest& request) const;

private:
    rx::Container& _container;
};

}  // namespace ostrune
