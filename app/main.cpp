/*
 * Runs start-up as a coroutine and leaves the host's window with either the application root or a
 * failure page. appMain detaches runAppMain, which creates the interface services, awaits startUp
 * and then hands everything to Application. A failure reported in the result and an exception
 * thrown on the way both lead to showFailureFrame. An exception from that last step is logged, so
 * start-up errors do not reach the host.
 */
#include "main.h"

#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>
#include <stdexcept>

#include "actions/start_up.h"
#include "application.h"
#include "common/async.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "forwarding_ui_services.h"
#include "l10n/app_localizations.h"
#include "models/theme_props.h"
#include "pages/error/init_error_screen.h"
#include "pages/home/navigation_pages.h"
#include "platform/system.h"
#include "platform/window_control.h"
#include "platform/window_ext_manager.h"
#include "theme/color_scheme.h"
#include "theme/theme_controller.h"

namespace ostrune {

namespace {

// The bare frame of a failed start-up: the failure page alone, in English, on the default
// theme. Nothing else runs, so nothing else would ever show the window or answer a quit: the
// frame shows the window itself, and a quit request or the close button ends the process.
class InitErrorFrame final : public QWidget,
                             public WindowExtListener,
                             public WindowControlListener {
public:
    // Without an endProcess from the host, System::endProcessNow takes its place; calling an empty
    // std::function would throw instead of ending the process.
    InitErrorFrame(const FailureFrameHost& host, const QString& error, const QString& stack)
        : _control(host.windowControl),
          _endProcess(host.endProcess ? host.endProcess : System::endProcessNow) {
        AppLocalizations::provideScope(
            this, AppLocalizations::load(Locale(QStringLiteral("en"), QStringLiteral("US"))));
        const ThemeProps defaults;
        new ThemeController(this, host.platformColours,
                            ColorScheme::fromSeed(static_cast<QRgb>(defaultPrimaryColor),
                                                  Brightness::light, defaults.schemeVariant),
                            ColorScheme::fromSeed(static_cast<QRgb>(defaultPrimaryColor),
                                                  Brightness::dark, defaults.schemeVariant),
                            ThemeMode::system, false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new InitErrorScreen(error, stack));
        try {
            windowExtManager().addListener(this);
            // Set only after addListener has returned, so the destructor does not remove a
            // listener that was never added.
            _listensToQuit = true;
        } catch (...) {
            // The host serves no quit channel; the close button still ends the process.
        }
        if (_control) {
            // Closing is held back so that the close button is answered by onWindowClose, which
            // ends the process.
            _control->setPreventClose(true);
            _control->addListener(this);
        }
    }

    ~InitErrorFrame() override {
        if (_listensToQuit) {
            // An exception leaving a destructor would terminate the program, so one from the quit
            // channel is swallowed.
            try {
                windowExtManager().removeListener(this);
            } catch (...) {
            }
        }
        if (_control)
            _control->removeListener(this);
    }

    void onShouldTerminate() override { _endProcess(0); }
    void onWindowClose() override { _endProcess(0); }

private:
    // Borrowed from the host and possibly null. It has to outlive the frame, whose destructor
    // still calls it.
    WindowControl* _control;
    std::function<void(int)> _endProcess;
    bool _listensToQuit = false;
};

}  // namespace

void showFailureFrame(const FailureFrameHost& host, const QString& error, const QString& stack) {
    // With no window there is nowhere to put a page, so the log is the only trace of the error.
    if (!host.window) {
        commonPrint().log(QStringLiteral("Start-up failed without a window: ") + error,
                          LogLevel::error);
        return;
    }
    auto* frame = new InitErrorFrame(host, error, stack);
    // The main window takes ownership of the frame, which is why it is created with a plain new.
    host.window->setCentralWidget(frame);
    if (host.windowControl) {
        host.windowControl->show();
    } else {
        host.window->show();
    }
}

// The context is taken by value so that it lives in the coroutine's frame; a reference could
// dangle once the caller returns at the first suspension.
QCoro::Task<> runAppMain(HostContext context) {
    // This and the application host below are copied out before the context is moved into startUp,
    // because both are needed after that move.
    FailureFrameHost failureHost{context.mainWindow, context.windowControl, context.platformColours,
                                 context.endProcess ? context.endProcess : System::endProcessNow};
    ApplicationHost host{.window = context.mainWindow,
                         .windowControl = context.windowControl,
                         .platformColours = context.platformColours,
                         .motionPreference = context.motionPreference,
                         .hotKeyService = context.hotKeyService,
                         .connectivitySource = context.connectivitySource,
                         .systemLocales = {context.systemLocale},
                         .homePage = {}};
    // Collects both kinds of failure, returned and thrown, so that the page is shown from one
    // place below.
    std::optional<StartUpFailure> failure;
    try {
        // Thrown into the handler below like any other failure. As the window is null,
        // showFailureFrame then only logs it.
        if (!context.mainWindow)
            throw std::logic_error("The host gave no main window");
        installNavigationPages();
        auto ui =
            std::make_unique<ForwardingUiServices>(context.mainWindow, context.platformColours);
        // A borrowed pointer: ui stays the owner until it is moved into Application. If start-up
        // fails, the services are destroyed when the try block ends, before the failure page is
        // built.
        context.uiServices = ui.get();
        QCoro::Task<StartUpResult> starting = startUp(std::move(context));
        StartUpResult result = co_await std::move(starting);
        if (result.failure) {
            failure = std::move(result.failure);
        } else if (result.app) {
            // Owned by the window from here on.
            new Application(std::move(result.app), std::move(ui), std::move(host));
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The stack text is a fixed marker, as a caught C++ exception carries no trace of its own.
        failure = StartUpFailure{error, errorText(error), QStringLiteral("at appMain")};
    }
    if (failure) {
        try {
            showFailureFrame(failureHost, failure->text, failure->stack);
        } catch (...) {
            commonPrint().log(QStringLiteral("The failure page could not be shown: ") +
                                  errorText(std::current_exception()),
                              LogLevel::error);
        }
    }
}

void appMain(HostContext& context) {
    // The host's context is moved from, so its contents must not be relied on after the call.
    detach(runAppMain(std::move(context)), QStringLiteral("appMain"));
}

}  // namespace ostrune
