#pragma once
// A live run: a private headless board in a runtime directory of its own, the program in its own
// process group pointed at that board, the bus read through the control protocol while the
// scenario plays. Everything it started ends with it.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "checker/play.h"
#include "common/wire/controlclient.h"

namespace checker {

struct LiveOptions {
    std::string boardProgram;           // vantix-board
    std::vector<std::string> command;   // the program and its arguments
    std::string module;                 // plugged before the program starts
    std::size_t outputLimit = 1 << 20;  // stdout bytes kept; stderr keeps a sixteenth of it
    std::string recordTo;               // an absolute .vcd path for the board's recording, or empty
};

class LiveSession : public Session {
public:
    // Starts the board and the program; nothing, with why, when either cannot start.
    static std::unique_ptr<LiveSession> Start(const LiveOptions& options, std::string& error);
    ~LiveSession() override;

    Ms now() override;
    void advance(Ms ms) override;
    std::string input(const std::string& command) override;
    bool canSetInputs() const override { return true; }
    std::optional<State> state(std::string& error) override;
    const std::vector<BusRow>& rows() override { return rows_; }
    bool rowsComplete() const override { return complete_; }
    const std::string& output() override;
    std::optional<int> exitCode() override;

    // Ends the program (its whole group, and whatever it left behind), the recording and the board.
    void stop();
    std::string errors();
    std::size_t outputDropped();

private:
    LiveSession() = default;
    void readBus();
    void drain();

    std::string directory_;
    pid_t board_ = -1;
    pid_t program_ = -1;
    std::optional<int> exit_;
    std::unique_ptr<boardlink::ControlClient> control_;
    std::chrono::steady_clock::time_point started_;
    std::vector<BusRow> rows_;
    std::optional<std::uint64_t> lastRow_;
    bool complete_ = true;
    bool recording_ = false;
    bool stopped_ = false;
    // the program's output, read by a thread of its own so that a flood never blocks it
    std::thread reader_;
    std::mutex mutex_;
    bool readerStop_ = false;
    bool readerDone_ = false;
    int outFd_ = -1, errFd_ = -1;
    std::string out_, err_, outCopy_;
    std::size_t outLimit_ = 0, outDropped_ = 0;
};

}  // namespace checker
