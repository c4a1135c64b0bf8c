/*
 * Turns a VCD of the PC's printer-port pins into a list of pin changes and replays them into a
 * board model, so scenario checks can be judged against a recording. ReadVcdDrives maps the eight
 * data wires and four control wires by name, then emits one Drive per time stamp at which those
 * pins changed. As advance moves its clock, RecordingSession feeds the drives to board_. A History
 * on the board gathers bus rows that rows() converts once each, and state() snapshots the board at
 * the session's time.
 */
#include "checker/recording.h"

#include <chrono>
#include <map>
#include <sstream>

#include "common/chips/busdecoder.h"

namespace checker {

namespace {

using namespace std::chrono_literals;

// board::Time counts nanoseconds here, as the 1ns unit of 1 in ReadVcdDrives shows: 1.5 ms becomes
// 1,500,000.
board::Time ToTime(Ms ms) {
    return board::Time(static_cast<std::int64_t>(ms * 1e6));
}

}  // namespace

std::optional<std::vector<Drive>> ReadVcdDrives(std::istream& in, std::string& error) {
    // Which wire each identifier is: data bit k as k, control bit k as 8 + k.
    std::map<std::string, int> wires;
    std::int64_t unitNs = 0;
    std::string word;
    std::vector<std::string> declaration;
    bool inDeclaration = false, definitions = true;
    board::PcPins pins;
    board::PcPins sent = pins;
    std::int64_t time = 0;
    std::vector<Drive> drives;
    bool started = false;
    // flush emits the pins held up to the current time stamp, only after a first time stamp and
    // only when they differ from the last drive. For example, #250 at a 1us scale gives a drive at
    // 250000.
    const auto flush = [&] {
        if (started && !(pins == sent)) {
            drives.push_back({board::Time(time * unitNs), pins});
            sent = pins;
        }
    };
    while (in >> word) {
        if (definitions) {
            if (word == "$end") {
                // The time scale's words are joined, so '1 ns' and '1ns' both read as 1ns; only
                // the four scales in the table are accepted.
                if (!declaration.empty() && declaration[0] == "$timescale" && declaration.size() >= 2) {
                    std::string scale;
                    for (std::size_t i = 1; i < declaration.size(); ++i) scale += declaration[i];
                    const std::map<std::string, std::int64_t> units = {
                        {"1ns", 1}, {"1us", 1000}, {"10us", 10000}, {"1ms", 1000000}};
                    if (!units.count(scale)) {
                        error = "a time scale of " + scale + " is not one of a board recording";
                        return std::nullopt;
                    }
                    unitNs = units.at(scale);
                }
                // The identifier is the fourth word and the name the fifth; only d0 to d7 and the
                // four control names get a wire, and other variables are ignored.
                if (declaration.size() >= 5 && declaration[0] == "$var") {
                    const std::string& id = declaration[3];
                    const std::string& name = declaration[4];
                    const char* control[] = {"nstrobe", "nautofd", "ninit", "nselectin"};
                    for (int k = 0; k < 8; ++k)
                        if (name == "d" + std::to_string(k)) wires[id] = k;
                    for (int k = 0; k < 4; ++k)
                        if (name == control[k]) wires[id] = 8 + k;
                }
                if (!declaration.empty() && declaration[0] == "$enddefinitions") definitions = false;
                declaration.clear();
                inDeclaration = false;
                continue;
            }
            if (word[0] == '$') inDeclaration = true;
            if (inDeclaration) declaration.push_back(word);
            continue;
        }
        if (word[0] == '$') continue;  // $dumpvars, $end
        if (word[0] == '#') {
            flush();
            std::int64_t t = 0;
            try {
                t = std::stoll(word.substr(1));
            } catch (...) {
                error = "a bad time stamp '" + word + "'";
                return std::nullopt;
            }
            if (t < time) {
                error = "time goes back at '" + word + "'";
                return std::nullopt;
            }
            time = t;
            started = true;
            continue;
        }
        // Only scalar changes are read: 1 sets the wire high, while 0, x and z all set it low;
        // identifiers that are not mapped are skipped.
        if ((word[0] == '0' || word[0] == '1' || word[0] == 'x' || word[0] == 'z') && word.size() > 1) {
            const auto wire = wires.find(word.substr(1));
            if (wire == wires.end()) continue;
            const bool high = word[0] == '1';
            const int k = wire->second;
            if (k < 8)
                pins.data = static_cast<std::uint8_t>(high ? pins.data | 1 << k : pins.data & ~(1 << k));
            else
                pins.control = static_cast<std::uint8_t>(high ? pins.control | 1 << (k - 8)
                                                              : pins.control & ~(1 << (k - 8)));
            // Changes before the first time stamp become the starting pins, not a drive.
            if (!started) sent = pins;
            continue;
        }
        error = "cannot read '" + word.substr(0, 40) + "' in the recording";
        return std::nullopt;
    }
    flush();
    // wires counts identifiers, so exactly twelve must have been declared under the expected
    // names.
    if (unitNs == 0 || wires.size() != 12) {
        error = "not a board recording: no time scale or not the printer port's wires";
        return std::nullopt;
    }
    return drives;
}

RecordingSession::RecordingSession(std::vector<Drive> drives, board::ModuleKind module)
    : drives_(std::move(drives)), board_(board::Time{}) {
    // Any drive with the read strobe pin low sets reads_, which cannotJudge consults for counts.
    for (const Drive& d : drives_) reads_ = reads_ || !(d.pins.data & board::BusDecoder::kReadStrobePin);
    history_ = std::make_unique<board::History>(board_, "LPT1", board::Time{});
    history_->programConnected("recording", board::Time{});
    board_.select(module, board::Time{});
}

RecordingSession::~RecordingSession() {
    // This runs before the members are destroyed; history_, declared after board_, goes first, so
    // the board's watch is cleared before that.
    board_.watch(nullptr);
}

void RecordingSession::advance(Ms ms) {
    now_ += ms;
    const board::Time until = ToTime(now_);
    constexpr std::uint8_t strobe = board::BusDecoder::kReadStrobePin;
    // Drives at exactly the target time are applied, so a state taken after advance sees the
    // changes made at that instant.
    while (next_ < drives_.size() && drives_[next_].time <= until) {
        const Drive& d = drives_[next_];
        // The program read while the strobe was low; the board answered its sense then. Asked once
        // before the strobe rises, the board has the read cycle's row, at the last change within it.
        if (next_ > 0 && !(drives_[next_ - 1].pins.data & strobe) && (d.pins.data & strobe))
            board_.sense(drives_[next_ - 1].time);
        board_.drive(d.pins, d.time);
        ++next_;
    }
}

std::optional<State> RecordingSession::state(std::string&) {
    return StateOf(board_.snapshot(ToTime(now_)), "recording");
}

const std::vector<BusRow>& RecordingSession::rows() {
    // rowsTaken_ carries over between calls, so each history row is converted only once; rows
    // numbered below history_->first() are skipped.
    for (; rowsTaken_ < history_->end(); ++rowsTaken_)
        if (rowsTaken_ >= history_->first()) rows_.push_back(RowOf(history_->row(rowsTaken_)));
    return rows_;
}

std::string RecordingSession::cannotJudge(const Condition& c) const {
    switch (c.kind) {
        case ConditionKind::StdoutHas:
        case ConditionKind::StdoutLine:
            return "a recording holds no program output";
        case ConditionKind::Exited:
            return "a recording holds no exit code";
        case ConditionKind::Dip:
        case ConditionKind::Dcin:
            return "a recording holds the PC's pins, not the board's switches";
        case ConditionKind::Count:
            // A count with a value, over reads or any access, is refused only when the recording
            // has reads. A count over writes, or one without a value, stays judgeable.
            if (c.value && c.access != 1 && reads_)
                return "a recording holds no values read: a count of reads with a value is not checkable "
                       "there";
            return {};
        default:
            return {};
    }
}

bool RecordingSession::over() {
    // An empty recording is over at once; otherwise every drive must have been played and the
    // clock must have reached the last drive's time.
    return next_ >= drives_.size() && (drives_.empty() || ToTime(now_) >= drives_.back().time);
}

}  // namespace checker
