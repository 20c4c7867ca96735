/*
 * Starts two programs in turn on one X server and compares the medians of what their launches
 * cost. The sandbox's environment is turned into plain strings, and each launch forks with them,
 * polls the display for the child's window, then stops and reaps the child to learn its peak
 * memory. A launch without a sample ends the whole run, so the medians rest on complete pairs. The
 * last line printed is always a ratio, either a number or "unavailable".
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host_sandbox.h"
#include "x_display.h"

// Launches the host (a home with the disclaimer accepted, no core) and a bare Qt window in
// turn, several rounds each: the time from fork to a viewable top-level window titled "Ostrune",
// and the peak resident memory after 2 s of settling and SIGTERM. The last line is the ratio of
// the medians, of start-up time or (OSTRUNE_BENCH_MEMORY) of peak memory.
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Sample {
    double startMs = 0;
    // Stays 0 until the process has been reaped, as the kernel hands over the usage only then.
    double peakMb = 0;
};

std::vector<std::string> environmentOf(const QProcessEnvironment& env) {
    std::vector<std::string> entries;
    for (const QString& key : env.keys())
        entries.push_back((key + QLatin1Char('=') + env.value(key)).toStdString());
    return entries;
}

// Returns nothing if the fork fails, the program ends early, no window appears within 60 s, or the
// process outlasts the 10 s given to stop.
std::optional<Sample> launch(const std::string& program, const std::vector<std::string>& env,
                             const ostrune::test::XServer& x) {
    std::vector<char*> envp;
    // The pointers refer into env, which outlives the call. Building the array before the fork
    // leaves the child nothing to do but execve or _exit.
    for (const std::string& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execve(program.c_str(), argv, envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers
        // inherited from the parent, and the parent then sees an early end.
        _exit(127);
    }
    std::optional<Sample> sample;
    const Clock::time_point limit = start + 60s;
    while (Clock::now() < limit) {
        // The baseline uses the same title as the host, so the pid goes along with it.
        if (x.viewableWindow(QStringLiteral("Ostrune"), pid)) {
            sample =
                Sample{std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
            break;
        }
        // A match means the child is already reaped, so it must be neither signalled nor waited
        // for again.
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return std::nullopt;
        std::this_thread::sleep_for(2ms);
    }
    if (sample)
        std::this_thread::sleep_for(2s);
    // A process that showed its window gets the chance to exit in order; one that never did is
    // killed and reaped without a sample.
    kill(pid, sample ? SIGTERM : SIGKILL);
    int status = 0;
    struct rusage usage {};
    // The host's exit ends it within its 3 s fallback; anything longer is a hang.
    const Clock::time_point stopLimit = Clock::now() + 10s;
    // wait4 returns 0 while the child still runs, and on reaping fills in the usage of this one
    // child, not a maximum over all launches.
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (Clock::now() > stopLimit) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            return std::nullopt;
        }
        std::this_thread::sleep_for(2ms);
    }
    // Linux reports ru_maxrss in KiB: 204800 becomes 200.0.
    if (sample)
        sample->peakMb = usage.ru_maxrss / 1024.0;
    return sample;
}

// Needs at least one value. Seven values give the one at index 3, four give the mean of indexes 1
// and 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is no number reads as 0 and is raised to one round, so the medians never see an
    // empty list.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    try {
        const ostrune::test::XServer x;
        const ostrune::test::HostSandbox sandbox;
        sandbox.storeSettings(true, false);
        const std::vector<std::string> env = environmentOf(sandbox.environment(x.display()));
        const std::string host = sandbox.executable().toStdString();
        const std::string baseline = OSTRUNE_STARTUP_BASELINE;

        std::vector<double> hostMs, hostMb, baseMs, baseMb;
        for (int round = 0; round < rounds; ++round) {
            // Taking turns within a round lets slow changes in the machine's load fall on both
            // programs alike.
            const std::optional<Sample> ours = launch(host, env, x);
            const std::optional<Sample> bare = launch(baseline, env, x);
            if (!ours || !bare) {
                std::printf("round %d: %s showed no window\n", round + 1,
                            ours ? "the baseline" : "ostrune");
                std::printf("ratio=unavailable\n");
                return 1;
            }
            std::printf("round %d: ostrune %.0f ms %.1f MB, baseline %.0f ms %.1f MB\n", round + 1,
                        ours->startMs, ours->peakMb, bare->startMs, bare->peakMb);
            hostMs.push_back(ours->startMs);
            hostMb.push_back(ours->peakMb);
            baseMs.push_back(bare->startMs);
            baseMb.push_back(bare->peakMb);
        }
        const double timeRatio = median(hostMs) / median(baseMs);
        const double memoryRatio = median(hostMb) / median(baseMb);
        std::printf("median start-up: ostrune %.0f ms, baseline %.0f ms, ratio %.3f\n",
                    median(hostMs), median(baseMs), timeRatio);
        std::printf("median peak memory: ostrune %.1f MB, baseline %.1f MB, ratio %.3f\n",
                    median(hostMb), median(baseMb), memoryRatio);
#ifdef OSTRUNE_BENCH_MEMORY
        std::printf("ratio=%.3f\n", memoryRatio);
#else
        std::printf("ratio=%.3f\n", timeRatio);
#endif
    } catch (const std::exception& error) {
        std::printf("%s\nratio=unavailable\n", error.what());
        return 1;
    }
    return 0;
}
