// A program's round trips to the board while the board does long work for others: the whole
// history (over a million operations) exported as the bus monitor exports it, a piece at a time
// under the board's lock and written without it; and six scripts sending `at` as fast as the
// board takes them, their answers read by threads of their own. The counters are the round
// trips' median, 99th percentile and longest, in milliseconds; the goal is a 99th percentile
// under 50 ms.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/app/historyexport.h"
#include "board/host/boardserver.h"
#include "boardlink/ports/virtualport.h"
#include "common/platform/platform.h"
#include "common/wire/addresses.h"
#include "common/wire/boardsocket.h"

namespace {

using namespace std::chrono_literals;
using board::host::BoardServer;
using board::host::HostedBoard;

constexpr std::uint64_t kRecordsPerPiece = 4096;  // as the bus monitor takes them
constexpr int kScripts = 6;

class BusyBoard {
public:
    BusyBoard() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantix-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir_ = pattern;
        server = std::make_unique<BoardServer>(boardlink::Lpt1Address, dir_);
        error_ = server->start();
        fill();
        port = std::make_unique<boardlink::VirtualPort>(
            boardlink::VirtualPort::Settings{dir_, "led-demo", 1000ms, 500ms});
        if (error_.empty() && !port->connect(boardlink::Lpt1Address)) error_ = "the program did not connect";
    }
    ~BusyBoard() {
        port.reset();
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& error() const { return error_; }
    const std::string& dir() const { return dir_; }

    // Round trips of the program, in ms, for as long as busy() is true.
    template <typename Busy>
    std::vector<double> roundTrips(Busy busy) {
        std::vector<double> ms;
        while (busy()) {
            const std::int64_t start = boardlink::MonotonicNs();
            benchmark::DoNotOptimize(port->in(boardlink::Lpt1Address + 1));
            ms.push_back(static_cast<double>(boardlink::MonotonicNs() - start) / 1e6);
            boardlink::PlatformSleep(1);
        }
        return ms;
    }

    std::unique_ptr<BoardServer> server;
    std::unique_ptr<boardlink::VirtualPort> port;

private:
    // A full history: write cycles to port A, as a program at Delay 0 makes them.
    void fill() {
        server->withBoard([](HostedBoard& h) {
            board::Time t(boardlink::MonotonicNs());
            const auto write = [&](unsigned reg, std::uint8_t value) {
                const auto data = static_cast<std::uint8_t>((value & 0xF0) | 0x04 | reg);
                const auto control = static_cast<std::uint8_t>(value & 0x0F);
                h.drive({data, control}, t);
                h.drive({static_cast<std::uint8_t>(data | 0x08), control}, t += 1us);
                t += 1us;
            };
            write(3, 0x80);
            for (std::size_t k = 0; k < board::History::kCapacity; ++k)
                write(0, static_cast<std::uint8_t>(k));
        });
    }

    std::string dir_;
    std::string error_;
};

void Report(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) {
        return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))];
    };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = ms.back();
    state.counters["round_trips"] = static_cast<double>(ms.size());
}

// The whole history to a file, as the monitor's Export does it.
void RoundTripsDuringExport(benchmark::State& state) {
    BusyBoard board;
    if (!board.error().empty()) return state.SkipWithError(board.error().c_str());
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::uint64_t rows = 0;
        std::thread exporter([&] {
            std::ofstream out(board.dir() + "/export.txt");
            board::app::HistoryWriter writer(board::app::ExportFormat::Text, out);
            const auto [first, end] = board.server->withBoard(
                [](HostedBoard& h) { return std::pair(h.history.first(), h.history.end()); });
            for (std::uint64_t from = first; from < end; from += kRecordsPerPiece) {
                std::optional<board::HistoryExcerpt> piece;
                board.server->withBoard([&](HostedBoard& h) {
                    piece.emplace(h.history.excerpt(from, from + kRecordsPerPiece - 1));
                });
                writer.write(*piece);
                rows += piece->end() - piece->first();
            }
            done = true;
        });
        Report(state, board.roundTrips([&] { return !done; }));
        exporter.join();
        state.counters["rows"] = static_cast<double>(rows);
    }
}
BENCHMARK(RoundTripsDuringExport)->Unit(benchmark::kMillisecond)->Iterations(1);

// Six scripts asking `at` without waiting for the answers, for three seconds.
void RoundTripsDuringAtFlood(benchmark::State& state) {
    BusyBoard board;
    if (!board.error().empty()) return state.SkipWithError(board.error().c_str());
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<long> answered{0};  // bytes of answers
        std::vector<std::thread> threads;
        std::vector<int> fds;
        for (int s = 0; s < kScripts; ++s) {
            const int fd =
                boardlink::ConnectLocal(boardlink::ControlSocketPath(board.dir(), boardlink::Lpt1Address));
            if (fd < 0) return state.SkipWithError("a script did not connect");
            fds.push_back(fd);
            threads.emplace_back([&, fd, s] {
                std::string asks;
                for (int k = 0; k < 100; ++k) asks += "at " + std::to_string(1000 + 97 * (k + 13 * s)) + '\n';
                while (!stop && ::send(fd, asks.data(), asks.size(), MSG_NOSIGNAL) > 0) {
                }
                ::shutdown(fd, SHUT_WR);
            });
            threads.emplace_back([&, fd] {
                char buffer[65536];
                for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answered += n;
            });
        }
        const std::int64_t until = boardlink::MonotonicNs() + 3'000'000'000;
        Report(state, board.roundTrips([&] { return boardlink::MonotonicNs() < until; }));
        stop = true;
        // The scripts' sends may wait for the board: it ends their connections as it stops.
        board.server->stop();
        for (auto& t : threads) t.join();
        for (int fd : fds) ::close(fd);
        state.counters["answer_MB"] = static_cast<double>(answered) / 1e6;
    }
}
BENCHMARK(RoundTripsDuringAtFlood)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
