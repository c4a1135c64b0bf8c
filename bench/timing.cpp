// vantix-timing: the timing figures a micro benchmark cannot give, printed as plain tables.
//
//   vantix-timing sleeps [--short]          sleep overshoot per length, and whether Sleep(0) yields
//   vantix-timing cycles [--short]          write cycle / nominal 2 x Delay, for Delay 1, 2, 5, 10, 99
//   vantix-timing tones [--short]           speaker half period and stepper step period against nominal
//                                           (both: sleeping, then with --exact-timing's clock watching)
//   vantix-timing start BIN_DIR [--short]   start to window shown, and peak memory, per program
//   vantix-timing boardcpu BIN_DIR [--short] [--monitor]  the board window's CPU while dotled-demo
//                                           scans, with the bus monitor hidden or shown
//   vantix-timing pitch BIN_DIR [--short]   the board's speaker pitch reading while speaker-demo's
//                                           window sounds at Delay 1 (nominal 250 Hz)
//
// With --realtime, cycles, tones and pitch ask for real-time priority as the programs do, say
// what they got, and time the sleeping style only (--exact-timing is never real-time).
//
// Durations come from the timestamps of the port accesses, taken as the bus makes them.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <QApplication>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "boardlink/bus/bus.h"
#include "boardlink/frame/form.h"
#include "boardlink/ports/nullport.h"
#include "boardlink/ports/virtualport.h"
#include "common/platform/platform.h"
#include "common/platform/realtime.h"
#include "displays/dotled/dotled.h"
#include "motion/speaker/speaker.h"
#include "motion/stepping/stepping.h"

extern char** environ;

namespace {

bool g_short = false;
bool g_realtime = false;

// With --realtime: asks for the calling thread, and says what it got.
void ObtainPriority() {
    if (!g_realtime) return;
    const boardlink::RealtimeOutcome outcome = boardlink::RequestRealtime(false);
    std::printf("# %s\n", outcome.describe().c_str());
}
bool g_monitor = false;  // boardcpu: the board window shows its bus monitor

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const auto i =
        static_cast<std::size_t>(std::min<double>(v.size() - 1, std::floor(q * (v.size() - 1) + 0.5)));
    return v[i];
}

double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? NAN : sum / static_cast<double>(v.size());
}

// A printer port with nothing attached that notes when the PPI latches a byte: the rising edge
// of the write strobe (data bit 3), taken as the bus makes it. Sleeps are the real ones.
class EdgeClock : public boardlink::PortIo {
public:
    void out(std::uint16_t port, std::uint8_t value) override {
        const std::int64_t now = boardlink::MonotonicNs();
        if (port == boardlink::PortAddress) {
            if ((value & 0x08) && !(data_ & 0x08)) edges.push_back(now);
            data_ = value;
        }
        registers_.out(port, value);
    }
    std::uint8_t in(std::uint16_t port) override { return registers_.in(port); }
    void sleep(std::uint32_t ms) override { boardlink::PlatformSleep(ms); }

    // Gaps between consecutive edges, in ms.
    std::vector<double> gapsMs(std::size_t from = 0) const {
        std::vector<double> gaps;
        for (std::size_t i = from + 1; i < edges.size(); ++i) gaps.push_back((edges[i] - edges[i - 1]) / 1e6);
        return gaps;
    }

    std::vector<std::int64_t> edges;

private:
    boardlink::NullPort registers_;
    std::uint8_t data_ = 0xFF;
};

void UseBus(boardlink::PortIo& port, std::uint8_t delay) {
    boardlink::SetPortIo(&port);
    boardlink::PortAddress = boardlink::Lpt1Address;
    boardlink::DelayTime = delay;
    boardlink::BuildLevelTable();
}

void PrintRatios(const char* what, double nominalMs, const std::vector<double>& gapsMs) {
    std::vector<double> ratios;
    for (double g : gapsMs) ratios.push_back(g / nominalMs);
    std::printf("%-26s %8.1f %6zu %8.4f %8.4f %8.4f %8.4f\n", what, nominalMs, ratios.size(),
                Quantile(ratios, 0.5), Mean(ratios), Quantile(ratios, 0.99),
                *std::max_element(ratios.begin(), ratios.end()));
}

void PrintRatioHeader() {
    std::printf("%-26s %8s %6s %8s %8s %8s %8s\n", "what", "nominal", "n", "median", "mean", "p99", "max");
}

// Runs a set of figures once sleeping, as the programs do by default, and once watching the clock
// as with --exact-timing; after each, the processor time the run took.
void ForEachSleepStyle(const std::function<void()>& figures) {
    for (const bool exact : {false, true}) {
        if (exact && g_realtime) break;
        std::printf("## %s\n", exact        ? "--exact-timing: the clock watched through every sleep"
                               : g_realtime ? "real-time: sleeping, the last stretch watched"
                                            : "default: sleeping, the last stretch watched");
        PrintRatioHeader();
        boardlink::SetExactTiming(exact);
        rusage before{};
        getrusage(RUSAGE_THREAD, &before);
        const std::int64_t t0 = boardlink::MonotonicNs();
        figures();
        const double wallS = static_cast<double>(boardlink::MonotonicNs() - t0) / 1e9;
        rusage after{};
        getrusage(RUSAGE_THREAD, &after);
        auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        const double cpuS = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                            seconds(before.ru_stime);
        std::printf("processor: %.1f %% of one core over %.1f s\n", 100.0 * cpuS / wallS, wallS);
    }
    boardlink::SetExactTiming(false);
}

// Times this thread has been switched out, for whatever reason.
long ContextSwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

int Sleeps() {
    std::printf("# sleep overshoot (us beyond the requested length)\n");
    std::printf("%-10s %6s %8s %8s %8s %8s\n", "sleep ms", "n", "median", "p90", "p99", "max");
    auto row = [](const std::string& what, const std::vector<double>& over) {
        std::printf("%-10s %6zu %8.1f %8.1f %8.1f %8.1f\n", what.c_str(), over.size(), Quantile(over, 0.5),
                    Quantile(over, 0.9), Quantile(over, 0.99), *std::max_element(over.begin(), over.end()));
    };
    for (std::uint32_t ms : {1u, 2u, 5u, 10u}) {
        const int n = (g_short ? 200 : 1000) / static_cast<int>(ms);
        std::vector<double> over;
        for (int i = 0; i < n; ++i) {
            const std::int64_t t0 = boardlink::MonotonicNs();
            boardlink::PlatformSleep(ms);
            over.push_back((boardlink::MonotonicNs() - t0) / 1e3 - ms * 1000.0);
        }
        row(std::to_string(ms), over);
    }
    // The system's own lateness, for comparison: a plain sleep to the same kind of deadline, with
    // no early wake-up and no watching of the clock.
    {
        std::vector<double> over;
        for (int i = 0; i < (g_short ? 200 : 1000); ++i) {
            const std::int64_t deadline = boardlink::MonotonicNs() + 1'000'000;
            const timespec at{static_cast<time_t>(deadline / 1'000'000'000),
                              static_cast<long>(deadline % 1'000'000'000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
            over.push_back((boardlink::MonotonicNs() - deadline) / 1e3);
        }
        row("1, plain", over);
    }

    // Sleep(0) yields if another thread ready on the same processor runs during it.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    std::atomic<long> count{0};
    std::atomic<bool> stop{false};
    std::thread spinner([&] {
        sched_setaffinity(0, sizeof one, &one);
        while (!stop.load(std::memory_order_relaxed)) count.fetch_add(1, std::memory_order_relaxed);
    });
    while (count.load() == 0) boardlink::PlatformSleep(1);
    auto share = [&](const std::function<void()>& between) {
        const int n = g_short ? 2000 : 20000;
        int ran = 0, switched = 0;
        for (int i = 0; i < n; ++i) {
            const long before = count.load(std::memory_order_relaxed);
            const long switchesBefore = ContextSwitches();
            between();
            if (count.load(std::memory_order_relaxed) != before) ++ran;
            if (ContextSwitches() != switchesBefore) ++switched;
        }
        return std::pair{100.0 * ran / n, 100.0 * switched / n};
    };
    const auto yielding = share([] { boardlink::PlatformSleep(0); });
    const auto spinning = share([] {
        std::atomic<int> k{0};
        while (k.fetch_add(1, std::memory_order_relaxed) < 50) {
        }
    });
    stop = true;
    spinner.join();
    cpu_set_t all;
    CPU_ZERO(&all);
    for (unsigned c = 0; c < std::thread::hardware_concurrency(); ++c) CPU_SET(c, &all);
    sched_setaffinity(0, sizeof all, &all);
    std::printf(
        "Sleep(0): gave the processor away in %.1f %% of the calls, and the ready thread beside it ran "
        "in %.1f %% (a busy loop of the same length: %.1f %% and %.1f %%)\n",
        yielding.second, yielding.first, spinning.second, spinning.first);
    return 0;
}

int Cycles() {
    std::printf("# write cycle duration / nominal 2 x Delay (latch edge to latch edge)\n");
    ForEachSleepStyle([] {
        for (std::uint8_t delay : {1, 2, 5, 10, 99}) {
            EdgeClock port;
            UseBus(port, delay);
            // Enough cycles for a p99 at short delays, about two seconds at Delay 99.
            const int n = std::max(10, (g_short ? 400 : 2000) / (2 * delay));
            for (int i = 0; i <= n; ++i) boardlink::WritePort(static_cast<unsigned>(i), boardlink::PortA);
            const std::string what = "write cycle, Delay " + std::to_string(delay);
            PrintRatios(what.c_str(), 2.0 * delay, port.gapsMs());
        }
        boardlink::SetPortIo(nullptr);
    });
    return 0;
}

int Tones() {
    std::printf("# speaker half period (2 x Delay) and stepper step period (2 x Delay + 10 ms)\n");
    ForEachSleepStyle([] {
        for (std::uint8_t delay : {1, 10}) {
            EdgeClock port;
            UseBus(port, delay);
            std::vector<double> halves;
            for (int burst = 0; burst < (g_short ? 5 : 20); ++burst) {
                const std::size_t first = port.edges.size();
                motion::speaker::SoundBurst();
                const auto gaps = port.gapsMs(first);  // within one burst: the tone itself
                halves.insert(halves.end(), gaps.begin(), gaps.end());
            }
            const std::string what = "speaker half period, D " + std::to_string(delay);
            PrintRatios(what.c_str(), 2.0 * delay, halves);
        }
        for (std::uint8_t delay : {1, 10}) {
            EdgeClock port;
            UseBus(port, delay);
            for (int i = 0; i < (g_short ? 5 : 20); ++i)
                motion::stepping::RunStepSequence(motion::stepping::WaveSteps);
            const std::string what = "stepper step period, D " + std::to_string(delay);
            PrintRatios(what.c_str(), 2.0 * delay + motion::stepping::kStepPauseMs, port.gapsMs());
        }
        boardlink::SetPortIo(nullptr);
    });
    return 0;
}

struct Child {
    pid_t pid = -1;
    int stderrFd = -1;  // or its stdout, when that was asked for
};

// Starts a program with extra environment entries and, when asked, its stderr (or its stdout) on
// a pipe.
Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, bool pipeStderr,
            bool pipeStdout = false) {
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('='));
        if (std::none_of(extraEnv.begin(), extraEnv.end(),
                         [&](const std::string& x) { return x.substr(0, x.find('=')) == key; }))
            env.push_back(entry);
    }
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if ((pipeStderr || pipeStdout) && ::pipe(fds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], pipeStdout ? STDOUT_FILENO : STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    }
    if (!pipeStdout) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Child child;
    if (posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (fds[1] >= 0) ::close(fds[1]);
    child.stderrFd = fds[0];
    return child;
}

// The sum of the sleeps in a trace file ("<us> sleep N" lines) that began before a time (ms from
// the trace's start), in ms.
double TracedSleepMs(const std::string& path, double beforeMs) {
    std::ifstream in(path);
    std::string line;
    double total = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string us, what;
        double ms = 0;
        if (fields >> us >> what >> ms && what == "sleep" && std::atof(us.c_str()) / 1000 < beforeMs)
            total += ms;
    }
    return total;
}

struct StartFigure {
    double ms = NAN;  // start to window shown
    long maxRssKb = 0;
};

StartFigure StartOnce(const std::string& program, const std::vector<std::string>& extraArgs) {
    std::vector<std::string> argv{program, "--io", "none"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    const std::int64_t t0 = boardlink::MonotonicNs();
    Child child = Spawn(
        argv, {"QT_QPA_PLATFORM=offscreen", "VANTIX_BOARD_AUTOSTART=0", "VANTIX_EXIT_WHEN_SHOWN=1"}, true);
    StartFigure figure;
    if (child.pid < 0) return figure;
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(child.stderrFd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(child.stderrFd);
    int status = 0;
    rusage usage{};
    ::wait4(child.pid, &status, 0, &usage);
    figure.maxRssKb = usage.ru_maxrss;
    const auto at = text.find("shown ");
    if (at != std::string::npos)
        figure.ms = (std::atoll(text.c_str() + at + 6) - t0) / 1e6;
    else
        std::fprintf(stderr, "%s: no window shown; it said: %s\n", program.c_str(), text.c_str());
    return figure;
}

int Start(const std::string& binDir) {
    static const char* programs[] = {"led-demo",      "relay-demo",    "dac-demo",     "ssrac-demo",
                                     "segment-demo",  "dotled-demo",   "lcd-demo",     "dipsw-demo",
                                     "dcin-demo",     "scankey-demo",  "adc0832-demo", "onoff-demo",
                                     "motorctl-demo", "stepping-demo", "speaker-demo"};
    std::printf("# start to window shown (offscreen, --io none) and peak resident memory\n");
    std::printf("%-15s %10s %10s %10s %10s\n", "program", "start ms", "sleeps ms", "beyond ms", "peak MB");
    std::string pattern = (std::filesystem::temp_directory_path() / "vantix-timing-XXXXXX").string();
    const int traceFd = ::mkstemp(pattern.data());
    if (traceFd >= 0) ::close(traceFd);
    int failures = 0;
    for (const char* name : programs) {
        const std::string program = binDir + "/" + name;
        if (::access(program.c_str(), X_OK) != 0) {
            std::printf("%-15s not built\n", name);
            ++failures;
            continue;
        }
        // One traced run tells the sleeps the program's start-up is meant to make.
        // Its trace starts a little after the process does, so what began after the window showed
        // is left out; timer ticks before that count, as the program makes them.
        const StartFigure traced = StartOnce(program, {"--trace", pattern});
        const double sleeps = TracedSleepMs(pattern, traced.ms);
        std::vector<double> times;
        long rss = 0;
        for (int run = 0; run < (g_short ? 1 : 5); ++run) {
            const StartFigure f = StartOnce(program, {});
            if (!std::isnan(f.ms)) times.push_back(f.ms);
            rss = std::max(rss, f.maxRssKb);
        }
        if (times.empty()) {
            std::printf("%-15s no window shown\n", name);
            ++failures;
            continue;
        }
        const double start = Quantile(times, 0.5);
        std::printf("%-15s %10.1f %10.1f %10.1f %10.1f\n", name, start, sleeps, start - sleeps, rss / 1024.0);
    }
    ::unlink(pattern.c_str());
    return failures == 0 ? 0 : 1;
}

// utime + stime of a process, in clock ticks.
long long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return utime + stime;
}

// vantix-board (with args, and env besides the runtime directory) in a private runtime directory:
// this board is nobody else's, and no one else's board is used. pid -1 when it did not start.
struct OwnBoard {
    std::string runtime;
    pid_t pid = -1;
};

OwnBoard StartOwnBoard(const std::string& binDir, const std::vector<std::string>& args,
                       std::vector<std::string> env) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantix-timing-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a runtime directory in %s\n",
                     std::filesystem::temp_directory_path().c_str());
        return {};
    }
    std::vector<std::string> argv{binDir + "/vantix-board"};
    argv.insert(argv.end(), args.begin(), args.end());
    env.push_back("XDG_RUNTIME_DIR=" + pattern);
    const Child child = Spawn(argv, env, false);
    if (child.pid < 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0].c_str());
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        return {};
    }
    return {pattern, child.pid};
}

// The board ends on SIGTERM as on closing its window; one that hangs is killed. Its directory goes.
void EndOwnBoard(const OwnBoard& board) {
    ::kill(board.pid, SIGTERM);
    int status = 0;
    const std::int64_t patience = boardlink::MonotonicNs() + 3'000'000'000LL;
    while (::waitpid(board.pid, &status, WNOHANG) == 0) {
        if (boardlink::MonotonicNs() > patience) {
            ::kill(board.pid, SIGKILL);
            ::waitpid(board.pid, &status, 0);
            break;
        }
        boardlink::PlatformSleep(10);
    }
    std::error_code ignored;
    std::filesystem::remove_all(board.runtime, ignored);
}

// What a program prints on stdout.
std::string Output(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    Child child = Spawn(argv, extraEnv, false, true);
    if (child.pid < 0) return {};
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(child.stderrFd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(child.stderrFd);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    return text;
}

// Connects the port to the board of its runtime directory once that board answers, within 10 s.
bool ConnectToBoard(boardlink::VirtualPort& port) {
    const std::int64_t deadline = boardlink::MonotonicNs() + 10'000'000'000LL;
    while (!port.connect(boardlink::Lpt1Address) && boardlink::MonotonicNs() < deadline)
        boardlink::PlatformSleep(20);
    if (port.connected(boardlink::Lpt1Address)) return true;
    std::fprintf(stderr, "the board did not come up\n");
    return false;
}

int Pitch(const std::string& binDir, int argc, char** argv) {
    const OwnBoard board = StartOwnBoard(binDir, {"--headless"}, {});
    if (board.pid < 0) return 1;
    const std::string& runtime = board.runtime;
    // This process is speaker-demo: its real window (offscreen), its timer, at Delay 1.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    boardlink::TightenTimerSlack();
    ObtainPriority();
    boardlink::VirtualPort port({runtime + "/vantix5", "speaker-demo", std::chrono::milliseconds(200),
                                 std::chrono::milliseconds(500)});
    int code = 0;
    if (!ConnectToBoard(port)) {
        code = 1;
    } else {
        boardlink::SetPortIo(&port);
        auto form = boardlink::DemoForm::Create<motion::speaker::TFormSpeaker>();
        boardlink::DelayTime = 1;
        form->Timer1()->start();
        // The readings are taken beside the window's thread, as a script would take them.
        std::vector<double> readings;
        std::thread sampler([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));  // the reading's window fills
            for (int i = 0; i < (g_short ? 8 : 40); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                const std::string state =
                    Output({binDir + "/vantix-boardctl", "state"}, {"XDG_RUNTIME_DIR=" + runtime});
                const auto at = state.find("speaker level=");
                const auto frequency = state.find("frequency=", at == std::string::npos ? 0 : at);
                if (at != std::string::npos && frequency != std::string::npos)
                    readings.push_back(std::atof(state.c_str() + frequency + 10));
            }
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        QApplication::exec();
        sampler.join();
        form.reset();
        boardlink::SetPortIo(nullptr);
        std::printf(
            "# the board's speaker pitch reading while speaker-demo sounds at Delay 1 (nominal 250 Hz)\n");
        if (readings.empty()) {
            std::printf("no readings\n");
            code = 1;
        } else {
            std::vector<double> off;
            for (double r : readings) off.push_back(std::fabs(r / 250.0 - 1.0) * 100.0);
            std::printf("%-26s %6s %8s %8s %8s %12s\n", "what", "n", "median", "min", "max", "worst off %");
            std::printf("%-26s %6zu %8.1f %8.1f %8.1f %12.2f\n", "speaker pitch, Delay 1", readings.size(),
                        Quantile(readings, 0.5), *std::min_element(readings.begin(), readings.end()),
                        *std::max_element(readings.begin(), readings.end()),
                        *std::max_element(off.begin(), off.end()));
        }
    }
    EndOwnBoard(board);
    return code;
}

int BoardCpu(const std::string& binDir, int argc, char** argv) {
    // On the X display when there is one (xvfb-run), otherwise drawn offscreen.
    const std::string platform = std::getenv("DISPLAY") ? "xcb" : "offscreen";
    std::vector<std::string> boardArgs;
    if (g_monitor) boardArgs.push_back("--monitor");
    const OwnBoard child = StartOwnBoard(binDir, boardArgs, {"QT_QPA_PLATFORM=" + platform});
    if (child.pid < 0) return 1;
    const std::string& runtime = child.runtime;
    // This process drives the real dotled-demo window offscreen, its timer started as the Start
    // button does, against that board.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    boardlink::TightenTimerSlack();
    boardlink::VirtualPort port({runtime + "/vantix5", "dotled-demo", std::chrono::milliseconds(200),
                                 std::chrono::milliseconds(500)});
    int code = 0;
    if (!ConnectToBoard(port)) {
        code = 1;
    } else {
        boardlink::SetPortIo(&port);
        auto form = boardlink::DemoForm::Create<displays::dotled::TFormDotled>();
        form->Timer1()->start();
        auto run = [&](int ms) {
            QTimer::singleShot(ms, &app, &QCoreApplication::quit);
            QApplication::exec();
        };
        run(1000);  // the board settles on its module
        const long long t0 = CpuTicks(child.pid);
        const std::int64_t w0 = boardlink::MonotonicNs();
        run(g_short ? 2000 : 5000);
        const long long t1 = CpuTicks(child.pid);
        const double wall = (boardlink::MonotonicNs() - w0) / 1e9;
        const double percent = 100.0 * (t1 - t0) / static_cast<double>(sysconf(_SC_CLK_TCK)) / wall;
        std::printf("# the board window's CPU while dotled-demo scans\n");
        std::printf(
            "board window CPU (%s, bus monitor %s): %.1f %% of one core over %.1f s, dotled-demo %s\n",
            platform.c_str(), g_monitor ? "shown" : "hidden", percent, wall,
            port.connected(boardlink::Lpt1Address) ? "connected throughout" : "lost the board");
        form.reset();
        boardlink::SetPortIo(nullptr);
    }
    EndOwnBoard(child);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    g_short = std::find(args.begin(), args.end(), "--short") != args.end();
    args.erase(std::remove(args.begin(), args.end(), "--short"), args.end());
    g_realtime = std::find(args.begin(), args.end(), "--realtime") != args.end();
    args.erase(std::remove(args.begin(), args.end(), "--realtime"), args.end());
    g_monitor = std::find(args.begin(), args.end(), "--monitor") != args.end();
    args.erase(std::remove(args.begin(), args.end(), "--monitor"), args.end());
    boardlink::TightenTimerSlack();
    const std::string what = args.empty() ? "" : args[0];
    if (what == "sleeps") return Sleeps();
    if (what == "cycles" || what == "tones") {
        // RealtimeKit is asked over D-Bus, which wants an application object.
        QCoreApplication app(argc, argv);
        ObtainPriority();
        return what == "cycles" ? Cycles() : Tones();
    }
    if (what == "pitch" && args.size() == 2) return Pitch(args[1], argc, argv);
    if (what == "start" && args.size() == 2) return Start(args[1]);
    if (what == "boardcpu" && args.size() == 2) return BoardCpu(args[1], argc, argv);
    std::fprintf(stderr,
                 "usage: vantix-timing sleeps [--short]\n"
                 "       vantix-timing cycles|tones [--short] [--realtime]\n"
                 "       vantix-timing start|boardcpu BIN_DIR [--short] [--monitor]\n"
                 "       vantix-timing pitch BIN_DIR [--short] [--realtime]\n");
    return 2;
}
