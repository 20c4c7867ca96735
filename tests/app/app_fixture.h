#pragma once

// The entry run for real on a temporary home: the preferences file, the database, the socket
// server and the stand-in core, a real main window (offscreen) over the Qt window control, and
// recording fakes for the other desktop services, in virtual time.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include "actions/background_probes.h"
#include "application.h"
#include "fake_hot_key_service.h"
#include "main.h"
#include "platform/connectivity_source.h"
#include "platform/link_manager.h"
#include "platform/motion_preference.h"
#include "platform/quit_request_source.h"
#include "platform/ui/qt_window_control.h"
#include "platform/ui/zxing_qr_reader.h"
#include "platform/window_ext_manager.h"
#include "rx/stream.h"
#include "start_up_fixture.h"
#include "test_paths.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/toast/status_manager.h"
#include "widgets/toast/status_manager_state.h"

namespace ostrune::test {

class FakeQuitSource final : public QuitRequestSource {
public:
    void setHandler(Handler handler) override { _handler = std::move(handler); }
    void requestQuit() {
        if (_handler)
            _handler(QStringLiteral("shouldTerminate"));
    }

private:
    Handler _handler;
};

class FakeLinkSource final : public LinkSource {
public:
    rx::Stream<QUrl> links() override { return _links.stream(); }
    void send(const QUrl& link) { _links.add(link); }

private:
    rx::StreamController<QUrl> _links;
};

// Records each probe with the virtual time it started; a probe lasts probeDuration and fails
// while failProbes is set.
class RecordingProbes final : public BackgroundProbes {
public:
    explicit RecordingProbes(VirtualScheduler& clock) : _clock(clock) {}

    QCoro::Task<> probeCurrentMode(SmartProxyProbeEventType type) override {
        calls << enumName(type);
        starts << _clock.monotonicMs();
        if (probeDuration.count() > 0)
            co_await sleepFor(probeDuration);
        if (failProbes)
            throw std::runtime_error("probe failed");
    }
    QCoro::Task<> probeAiLane() override {
        calls << QStringLiteral("aiLane");
        co_return;
    }

    QStringList calls;
    QList<qint64> starts;
    Duration probeDuration{0};
    bool failProbes = false;

private:
    VirtualScheduler& _clock;
};

class ScriptedConnectivitySource final : public ConnectivitySource {
public:
    rx::StreamController<QList<ConnectivityKind>> reports;
    rx::Stream<QList<ConnectivityKind>> changes() override { return reports.stream(); }
};

// The system's request to reduce animations, set by the test.
class ScriptedMotionPreference final : public MotionPreference {
public:
    bool reduce = false;
    bool reduceMotion() const override { return reduce; }
    void set(bool value) {
        reduce = value;
        emit reduceMotionChanged(value);
    }
};

class AppFixture : public StartUpFixture {
public:
    FakeHotKeyService hotKeys;
    // None: a desktop without the setting.
    MotionPreference* motionPreference = nullptr;
    ScriptedConnectivitySource connectivity;
    QPointer<QMainWindow> window;
    // Owned by the window.
    QtWindowControl* control = nullptr;
    FakeQuitSource quitSource;
    std::unique_ptr<WindowExtManager> windowExt;
    std::shared_ptr<FakeLinkSource> linkSource = std::make_shared<FakeLinkSource>();
    std::unique_ptr<LinkManager> links;
    QStringList toasts;
    // The evaluator of script overwrites; empty: the one beside the program, which tests lack.
    QString scriptHelperPath;

    void SetUp() override {
        StartUpFixture::SetUp();
        window = new QMainWindow;
        window->resize(800, 600);
        control = new QtWindowControl(window);
        windowExt = std::make_unique<WindowExtManager>(quitSource);
        setWindowExtManager(windowExt.get());
        links = std::make_unique<LinkManager>(linkSource);
        setLinkManager(links.get());
    }

    void TearDown() override {
        unmount();
        // The content goes before the window's control, which it may listen to.
        if (window)
            delete window->centralWidget();
        delete window.data();
        control = nullptr;
        setLinkManager(nullptr);
        setWindowExtManager(nullptr);
        StartUpFixture::TearDown();
    }

    HostContext appContext() {
        HostContext c = context();
        c.uiServices = nullptr;
        c.windowControl = control;
        c.mainWindow = window;
        c.hotKeyService = &hotKeys;
        c.connectivitySource = &connectivity;
        // QR-code images are read as the application reads them.
        c.qrReader = std::make_shared<ZxingQrReader>(test::qrModule());
        c.motionPreference = motionPreference;
        c.scriptHelper = scriptHelperPath;
        return c;
    }

    // Runs the entry to its end: the root mounted, or the failure frame shown.
    Application* mount() {
        runTask(runAppMain(appContext()));
        Application* root = application();
        if (root) {
            QObject::connect(&root->state().statusManager()->state(),
                             &StatusManagerState::messagesChanged, root, [this, root] {
                                 for (const CommonMessage& m :
                                      root->state().statusManager()->state().messages()) {
                                     if (!toasts.contains(m.text))
                                         toasts << m.text;
                                 }
                             });
        }
        return root;
    }

    Application* application() const {
        return window ? qobject_cast<Application*>(window->centralWidget()) : nullptr;
    }
    ApplicationState& state() const { return application()->state(); }
    rx::Container& rootContainer() const { return state().container(); }
    Navigator* navigator() const { return state().navigator(); }

    // Pumps real events and frames until done holds or limitMs of real time pass. Virtual time
    // goes no faster than real time: the core and the database answer in real time, while the
    // time-outs that wait for them run in virtual time.
    bool settle(const std::function<bool()>& done, qint64 limitMs = 20000) {
        QElapsedTimer real;
        real.start();
        qint64 spent = 0;
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (done())
                return true;
            if (real.elapsed() > limitMs)
                return false;
            if (real.elapsed() - spent >= FrameClock::kFrameInterval.count()) {
                clock.advance(FrameClock::kFrameInterval);
                spent += FrameClock::kFrameInterval.count();
            }
        }
    }

    void drawFrames(int count = 3) {
        for (int i = 0; i < count; ++i) {
            clock.advance(FrameClock::kFrameInterval);
            QCoreApplication::processEvents();
        }
    }

    // The texts of the labels and text views on the root navigator's top route.
    QStringList topRouteTexts() const {
        QStringList texts;
        Route* top = navigator()->topRoute();
        if (!top || !top->view())
            return texts;
        for (QLabel* label : top->view()->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }

    // Ends the root as the window's end would: the dispose runs the exit through to its end.
    void unmount() {
        Application* root = application();
        if (!root)
            return;
        // Open dialogs are answered and the deferred start-up finishes first: in a real process
        // nothing runs after the end, here their steps would find the state gone.
        drawFrames(2);
        if (Navigator* nav = root->state().navigator())
            nav->popUntilFirst();
        if (!settle([&] { return globalState().attached || !endCodes.isEmpty(); }))
            ADD_FAILURE() << "the deferred start-up did not finish";
        drawFrames(30);
        for (int round = 0; round < 3; ++round) {
            try {
                runTask(database().customStatement("SELECT 1"));
            } catch (...) {
                break;
            }
            QCoreApplication::processEvents();
        }
        const qsizetype ends = endCodes.size();
        delete root;
        if (!settle([&] { return endCodes.size() > ends; }))
            ADD_FAILURE() << "the root's end did not leave the application";
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

}  // namespace ostrune::test
