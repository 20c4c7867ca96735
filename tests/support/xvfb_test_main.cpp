/*
 * Entry point for GoogleTest programs that need an X display. It starts a server process, reads
 * from a pipe the display number the server picked, and points DISPLAY and Qt's platform choice at
 * it. Both variables must be set before the QApplication is built, since it connects to the
 * display at that moment.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_core_listing.h"

// For programs that need a real window: each run starts its own Xvfb on a free display, runs
// the tests on the xcb platform and stops that server at the end.
namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

struct Server {
    pid_t pid = -1;
    std::string display;
};

Server startXvfb() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        // The server dies with us, even when a test crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Both pipe ends close on exec, so this copy is what the server inherits and writes its
        // display number to.
        const int out = dup(fds[1]);  // without close-on-exec
        const std::string fd = std::to_string(out);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        execl(kXvfb, kXvfb, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
              "1280x800x24", "-nocursor", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must drop its own write end, or the read below would never see end of file when
    // the server exits without reporting a display.
    close(fds[1]);
    std::string number;
    char c;
    // A server that takes display 99 writes "99" and a newline, which becomes ":99".
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return {};
    }
    return {pid, ":" + number};
}

void stopXvfb(const Server& server) {
    if (server.pid <= 0)
        return;
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
}

bool listingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (listingOnly(argc, argv))
        return RUN_ALL_TESTS();
    const Server server = startXvfb();
    if (server.pid <= 0) {
        std::fprintf(stderr, "could not start %s\n", kXvfb);
        return 1;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    ostrune::test::nameFakeCoreListing();
    int result = 1;
    {
        // The inner scope destroys the application, and with it the X connection, before the
        // server is stopped.
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    stopXvfb(server);
    return result;
}
