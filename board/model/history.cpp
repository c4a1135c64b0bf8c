/*
 * Records the board's bus cycles and user inputs as numbered records in a fixed-capacity ring and
 * rebuilds the board as it stood after any kept record. As the board's watcher it appends one
 * record per write, per read cycle and per change. Every kBlock records it stores a board clone,
 * so any state is one checkpoint plus at most a block of replay. When the ring is full, the oldest
 * block leaves along with its checkpoint. Rows decode records against a cached replay, and an
 * excerpt copies enough to decode rows by itself.
 */
#include "board/model/history.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/model/wiring.h"

namespace board {

namespace {

constexpr std::uint8_t kWriteStrobe = BusDecoder::kWriteStrobePin;

}  // namespace

// Connection 0, named "-", owns records made before any program connects. Checkpoint 0 is the
// board before record 0. warningsSeen_ starts at the board's total, so earlier warnings are tied
// to no record.
History::History(Board& board, std::string boardName, Time t)
    : board_(board), boardName_(std::move(boardName)) {
    ring_.reserve(kBlock);
    programs_.push_back({"-", t});
    checkpoints_.push_back({0, board.clone(), board.bytes()});
    warningsSeen_ = board.warnings().total();
    board_.watch(this);
}

History::~History() {
    board_.watch(nullptr);
}

// The ordinal follows the newest connection of the same name: connecting led-demo twice gives
// led-demo, then led-demo#2. Once the list is full, the returned index repeats the previous one,
// so those records show the newest name.
std::uint16_t History::programConnected(const std::string& name, Time t) {
    if (programs_.size() >= kProgramsKept) {
        // So many connections: the newest name stands for the last ones.
        programBytes_ -= programs_.back().name.capacity();
        programs_.pop_back();
    }
    std::uint32_t ordinal = 1;
    for (auto it = programs_.rbegin(); it != programs_.rend(); ++it)
        if (it->name == name) {
            ordinal = it->ordinal + 1;
            break;
        }
    programs_.push_back({name, t, ordinal});
    programBytes_ += programs_.back().name.capacity();
    program_ = static_cast<std::uint16_t>(programs_.size() - 1);
    return program_;
}

const std::string& History::programName(std::uint16_t index) const {
    return programs_[std::min<std::size_t>(index, programs_.size() - 1)].name;
}

namespace {

// A connection's name as rows show it: "led-demo", then "led-demo#2" for the next of that name.
template <typename Program>
std::string LabelOf(const Program& p) {
    return p.ordinal > 1 ? p.name + '#' + std::to_string(p.ordinal) : p.name;
}

}  // namespace

std::string History::programLabel(std::uint16_t index) const {
    return LabelOf(programs_[std::min<std::size_t>(index, programs_.size() - 1)]);
}

Time History::connectedAt(const Record& r) const {
    return programs_[std::min<std::size_t>(r.program, programs_.size() - 1)].connected;
}

// Any pin change ends the read cycle, so the next read is recorded again.
void History::driven(const PcPins&, Time) {
    readOpen_ = false;
}

void History::wrote(const PcPins& pins, unsigned, std::uint8_t value, Time t) {
    append({t.count(), RecordKind::Write, pins.data, pins.control, value, program_, 0});
}

void History::read(const PcPins& pins, unsigned, std::uint8_t value, Time t) {
    // A read cycle is one operation however many of its registers the PC reads.
    if (readOpen_) return;
    readOpen_ = true;
    append({t.count(), RecordKind::Read, pins.data, pins.control, value, program_, 0});
}

// Fields start as a Reset record with the index in data and value as 0 or 1. Knob volts are
// clamped to 0..6.5 and stored in whole kKnobStep units in arg, so a replay gets the rounded volts
// back.
void History::changed(BoardChange what, int index, double value, Time t) {
    Record r{t.count(),
             RecordKind::Reset,
             static_cast<std::uint8_t>(index),
             0,
             static_cast<std::uint8_t>(value != 0.0),
             program_,
             0};
    switch (what) {
        case BoardChange::DipSwitch:
            r.kind = RecordKind::DipSwitch;
            break;
        case BoardChange::DcInput:
            r.kind = RecordKind::DcInput;
            break;
        case BoardChange::Key:
            r.kind = RecordKind::Key;
            r.data = 0;
            r.arg = static_cast<std::uint16_t>(index);
            break;
        case BoardChange::Knob:
            r.kind = RecordKind::Knob;
            r.arg = static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 6.5) / kKnobStep));
            break;
        case BoardChange::Module:
            r.kind = RecordKind::Module;
            r.data = 0;
            r.value = static_cast<std::uint8_t>(index);
            break;
        case BoardChange::Reset:
            r.data = 0;
            break;
    }
    append(r);
}

void History::append(const Record& r) {
    // Dropping the front checkpoint moves first_ up to the next one, so a whole block leaves at
    // once along with its warnings. A cached replay behind first_ could only restart from a
    // checkpoint anyway, so it is freed.
    if (size() == kCapacity) {
        // The oldest block goes with the copy before it; the next copy starts the history.
        checkpoints_.pop_front();
        while (!warnings_.empty() && warnings_.front().number < checkpoints_.front().number) {
            warningBytes_ -= sizeof(Said) + warnings_.front().text.capacity();
            warnings_.pop_front();
        }
        first_ = checkpoints_.front().number;
        if (cached_ && cachedNumber_ < first_) cached_.reset();
    }
    // Until the ring first wraps, slot next_ % kCapacity is the next to push, and the vector grows
    // by doubling up to kCapacity; after that, slots are overwritten in place.
    if (ring_.size() < kCapacity && ring_.size() == next_ % kCapacity) {
        if (ring_.size() == ring_.capacity()) ring_.reserve(std::min(kCapacity, 2 * ring_.capacity()));
        ring_.push_back(r);
    } else
        ring_[next_ % kCapacity] = r;
    ++next_;
    takeWarnings();
    // The checkpoint numbered next_ holds the board after the record just added, which is the
    // board before record next_.
    if (next_ % kBlock == 0) checkpoints_.push_back({next_, board_.clone(), board_.bytes()});
}

// New warnings are tied to the record just appended. fresh is capped by what the log still keeps:
// with 5 seen, a total of 8 and 2 kept, only the last 2 are taken.
void History::takeWarnings() {
    const std::size_t total = board_.warnings().total();
    if (total < warningsSeen_) warningsSeen_ = 0;  // the board's warnings were cleared
    const auto& recent = board_.warnings().recent();
    const std::size_t fresh = std::min(total - warningsSeen_, recent.size());
    warningsSeen_ = total;
    for (auto it = recent.end() - static_cast<std::ptrdiff_t>(fresh); it != recent.end(); ++it) {
        warnings_.push_back({next_ - 1, it->text});
        warningBytes_ += sizeof(Said) + warnings_.back().text.capacity();
        if (warnings_.size() > kWarningsKept) {
            warningBytes_ -= sizeof(Said) + warnings_.front().text.capacity();
            warnings_.pop_front();
        }
    }
}

// Example: record F + 2.5 blocks, where F is the front checkpoint's number, gives k = 2. The
// newest block has no checkpoint at its end yet, so it clamps to the last checkpoint.
const History::Checkpoint& History::checkpointFor(std::uint64_t number) const {
    // Copies stand every kBlock records from the first kept one.
    const std::size_t k = static_cast<std::size_t>((number - checkpoints_.front().number) / kBlock);
    return checkpoints_[std::min(k, checkpoints_.size() - 1)];
}

// Each kind goes back through the Board call that produced it, so a rebuilt board matches the
// recorded one.
void History::replay(Board& board, const Record& r) {
    const Time t(r.time);
    switch (r.kind) {
        case RecordKind::Write:
            // The write strobe low, then back high with the recorded pins: the same write cycle.
            board.drive({static_cast<std::uint8_t>(r.data & ~kWriteStrobe), r.control}, t);
            board.drive({r.data, r.control}, t);
            break;
        case RecordKind::Read:
            break;  // reading changes nothing on the board
        case RecordKind::DipSwitch:
            board.setDipSwitch(r.data, r.value, t);
            break;
        case RecordKind::DcInput:
            board.setDcInput(r.data, r.value, t);
            break;
        case RecordKind::Key:
            board.setKey(static_cast<char>(r.arg), r.value, t);
            break;
        case RecordKind::Knob:
            board.setKnob(r.data, r.arg * kKnobStep, t);
            break;
        case RecordKind::Module:
            board.select(static_cast<ModuleKind>(r.value), t);
            break;
        case RecordKind::Reset:
            board.reset(t);
            break;
    }
}

// Replays from the checkpoint through number itself, giving the board after that record; nullptr
// when the number is not kept.
std::unique_ptr<Board> History::boardAfter(std::uint64_t number) const {
    if (number < first_ || number >= next_) return nullptr;
    const Checkpoint& c = checkpointFor(number);
    auto b = c.board->clone();
    for (std::uint64_t n = c.number; n <= number; ++n) replay(*b, at(n));
    return b;
}

std::optional<Snapshot> History::stateAfter(std::uint64_t number) const {
    const auto b = boardAfter(number);
    if (!b) return std::nullopt;
    return b->snapshot(Time(at(number).time));
}

std::optional<std::uint64_t> History::lastAtOrBefore(Time t) const {
    if (first_ == next_ || Time(at(first_).time) > t) return std::nullopt;
    // Times never go back within the ring: board time never does.
    std::uint64_t lo = first_, hi = next_;  // at(lo) <= t, the answer in [lo, hi)
    // Moving lo on equal times lands the search on the last of several records that share a time.
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (Time(at(mid).time) <= t)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

std::optional<std::uint64_t> History::lastAtOrBeforeSinceConnect(Time sinceConnect,
                                                                 std::string_view program) const {
    // The connection: the newest record's, or the newest record's of a connection so named.
    std::vector<bool> named;
    // A connection matches by its bare name or as name#ordinal, so led-demo#1 also names the first
    // one.
    if (!program.empty()) {
        named.resize(programs_.size());
        bool any = false;
        for (std::size_t p = 0; p < programs_.size(); ++p) {
            named[p] = programs_[p].name == program ||
                       programs_[p].name + '#' + std::to_string(programs_[p].ordinal) == program;
            any = any || named[p];
        }
        if (!any) return std::nullopt;
    }
    std::optional<std::uint16_t> connection;
    for (std::uint64_t n = next_; n > first_ && !connection;) {
        const std::uint16_t p = at(--n).program;
        if (named.empty() || named[std::min<std::size_t>(p, named.size() - 1)]) connection = p;
    }
    if (!connection) return std::nullopt;
    const Time start = programs_[std::min<std::size_t>(*connection, programs_.size() - 1)].connected;
    const auto found = lastAtOrBefore(Later(start, sinceConnect));
    if (!found) return std::nullopt;
    // Other connections' records may lie between: the connection's own newest one at or before.
    for (std::uint64_t n = *found + 1; n > first_;) {
        const Record& r = at(--n);
        // Records older than the connection's start cannot belong to it.
        if (Time(r.time) < start) break;
        if (r.program == *connection) return n;
    }
    return std::nullopt;
}

// Neither direction includes from itself; forwards starts at from + 1 or first_, whichever is
// later.
std::optional<std::uint64_t> History::find(std::uint64_t from, const RowFilter& filter,
                                           bool backwards) const {
    if (backwards) {
        for (std::uint64_t n = std::min(from, next_); n > first_;) {
            --n;
            if (filter.passes(at(n), programName(at(n).program))) return n;
        }
        return std::nullopt;
    }
    for (std::uint64_t n = std::max(from + 1, first_); n < next_; ++n)
        if (filter.passes(at(n), programName(at(n).program))) return n;
    return std::nullopt;
}

std::optional<std::uint64_t> History::step(std::uint64_t from, Step how, bool backwards) const {
    RowFilter filter;
    if (how == Step::Write) filter.access = RowFilter::Access::Write;
    // Scan copies the register, the access and the value from the record at from; for any other
    // record, the filter stays as constructed.
    if (how == Step::Scan && from >= first_ && from < next_ && IsBusCycle(at(from).kind)) {
        const Record& r = at(from);
        filter.reg = static_cast<int>(AddressOf(r));
        filter.access = r.kind == RecordKind::Write ? RowFilter::Access::Write : RowFilter::Access::Read;
        filter.value = r.value;
    }
    return find(from, filter, backwards);
}

namespace {

// A record's row.
template <typename Program, typename Said>
Row RowOf(std::uint64_t number, const Record& r, std::string meaning, const std::string& boardName,
          const Program& program, const Said& saidBegin, const Said& saidEnd) {
    Row row = Row::Of(number, r);
    row.meaning = std::move(meaning);
    row.time = Elapsed(program.connected, Time(r.time));
    row.board = boardName;
    row.program = LabelOf(program);
    // Warnings sit in record order, so lower_bound finds this record's first one; several are
    // joined with "; ".
    const auto said = std::lower_bound(saidBegin, saidEnd, number,
                                       [](const auto& s, std::uint64_t n) { return s.number < n; });
    for (auto it = said; it != saidEnd && it->number == number; ++it)
        row.warning += (row.warning.empty() ? "" : "; ") + it->text;
    return row;
}

}  // namespace

// The replay is reused when it stands between start and number, so rows read in order cost one
// record each; an earlier record or an earlier block restarts from the copy.
template <typename Records>
void History::replayTo(const Records& records, std::unique_ptr<Board>& replayed, std::uint64_t& next,
                       const Board& copy, std::uint64_t start, std::uint64_t number) {
    if (!replayed || next > number || next < start) {
        replayed = copy.clone();
        next = start;
    }
    for (; next <= number; ++next) replay(*replayed, records.at(next));
}

Row History::row(std::uint64_t number) const {
    if (number < first_ || number >= next_) return {};
    const Record& r = at(number);
    const Checkpoint& c = checkpointFor(number);
    replayTo(*this, cached_, cachedNumber_, *c.board, c.number, number);
    return RowOf(number, r, MeaningOf(r, *cached_), boardName_,
                 programs_[std::min<std::size_t>(r.program, programs_.size() - 1)], warnings_.begin(),
                 warnings_.end());
}

// Records are copied from the checkpoint before from, so the excerpt can rebuild boards without
// the history.
HistoryExcerpt History::excerpt(std::uint64_t from, std::uint64_t to) const {
    HistoryExcerpt e;
    e.boardName_ = boardName_;
    from = std::max(from, first_);
    if (first_ == next_ || from >= next_ || from > to) {
        e.start_ = e.first_ = e.decoded_ = next_;
        return e;
    }
    to = std::min(to, next_ - 1);
    const Checkpoint& c = checkpointFor(from);
    e.start_ = e.decoded_ = c.number;
    e.first_ = from;
    e.records_.reserve(static_cast<std::size_t>(to + 1 - c.number));
    for (std::uint64_t n = c.number; n <= to; ++n) e.records_.push_back(at(n));
    e.board_ = c.board->clone();
    e.programs_ = programs_;
    for (const Said& said : warnings_)
        if (said.number >= from && said.number <= to) e.warnings_.push_back(said);
    return e;
}

// Records before first_ serve only replay; their rows come back empty.
Row HistoryExcerpt::row(std::uint64_t number) {
    if (number < first_ || number >= end()) return {};
    History::replayTo(*this, replayed_, decoded_, *board_, start_, number);
    const Record& r = at(number);
    return RowOf(number, r, MeaningOf(r, *replayed_), boardName_,
                 programs_[std::min<std::size_t>(r.program, programs_.size() - 1)], warnings_.begin(),
                 warnings_.end());
}

std::unique_ptr<Board> HistoryExcerpt::boardBefore() const {
    if (!board_) return nullptr;
    auto b = board_->clone();
    for (std::uint64_t n = start_; n < first_; ++n) History::replay(*b, at(n));
    return b;
}

// Counts reserved capacity and each checkpoint's board size as measured when it was taken.
std::size_t History::bytes() const {
    std::size_t total = sizeof(History) + ring_.capacity() * sizeof(Record) + warningBytes_ + programBytes_ +
                        programs_.capacity() * sizeof(Program);
    for (const Checkpoint& c : checkpoints_) total += sizeof(Checkpoint) + c.bytes;
    return total;
}

}  // namespace board
