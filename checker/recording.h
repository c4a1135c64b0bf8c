#pragma once
// A board recording (the VCD that `vantix-boardctl record` writes) played back through a board
// model: the checks of a scenario judged at the recording's own times, without running anything.
// The recording holds what the PC drove; the inputs the board had are not in it, so a scenario's
// input steps are skipped there (the report says so), and so are the conditions a recording cannot
// tell: the program's output and exit, the switches, and the values of its reads (a read cycle
// shows as a row, with the value the model's own inputs give, so a count of operations with a value
// is not checkable where reads can match).

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/model/board.h"
#include "board/model/history.h"
#include "checker/play.h"
#include "common/chips/cable.h"

namespace checker {

struct Drive {
    board::Time time;
    board::PcPins pins;
};

// The PC's pin changes in a VCD, in time order; nothing, with why, when it is not one we can read.
std::optional<std::vector<Drive>> ReadVcdDrives(std::istream& in, std::string& error);

class RecordingSession : public Session {
public:
    RecordingSession(std::vector<Drive> drives, board::ModuleKind module);
    ~RecordingSession() override;

    Ms now() override { return now_; }
    void advance(Ms ms) override;
    std::string input(const std::string&) override { return "a recording sets no inputs"; }
    bool canSetInputs() const override { return false; }
    std::optional<State> state(std::string& error) override;
    const std::vector<BusRow>& rows() override;
    bool rowsComplete() const override { return true; }
    const std::string& output() override { return output_; }
    std::optional<int> exitCode() override { return std::nullopt; }
    bool over() override;
    std::string cannotJudge(const Condition& c) const override;

private:
    std::vector<Drive> drives_;
    std::size_t next_ = 0;
    bool reads_ = false;  // the program read at all
    Ms now_ = 0;
    board::Board board_;
    std::unique_ptr<board::History> history_;
    std::uint64_t rowsTaken_ = 0;
    std::vector<BusRow> rows_;
    std::string output_;
};

}  // namespace checker
