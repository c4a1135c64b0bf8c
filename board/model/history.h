#pragma once
// The board's recent past: every bus operation its decoder saw, and every other change that made
// the board what it is (inputs, the module plugged, power cycles), as fixed-size records in a ring,
// with a copy of the board every kBlock records. The board right after any kept record is rebuilt
// by replaying the records from the copy before it through a copy of that copy's chips.
//
// The ring drops whole blocks from its front, so the oldest kept record always has a copy of the
// board before it. Between kMinKept and kCapacity records are kept, whatever their rate.
// A record's meaning on the plugged module ("PA <- 0x19: LED0, LED3, LED4 on") is worked out only
// when asked for, by the board itself: the records from the block's start are replayed through a
// copy of the copy there, and the board right after the record says what it did (meanings.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/model/board.h"
#include "board/model/busobserver.h"
#include "board/model/meanings.h"
#include "board/model/record.h"
#include "board/model/rows.h"

namespace board {

class HistoryExcerpt;

class History : public BusObserver {
public:
    static constexpr std::size_t kBlock = 16384;           // records between two copies of the board
    static constexpr std::size_t kCapacity = 72 * kBlock;  // records held at most
    static constexpr std::size_t kMinKept = kCapacity - kBlock;
    static constexpr std::size_t kMaxBytes = 64u << 20;  // the bound the accounting keeps under
    static constexpr std::size_t kWarningsKept = 4096;   // newest rule warnings carried by records
    static constexpr std::size_t kProgramsKept = 0xFFFF;

    // Watches board from now on; board is its own state at time t. boardName goes into each row.
    History(Board& board, std::string boardName, Time t);
    ~History() override;
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // A program connected at time t: the records from now on are its, until another connection
    // acts (actAs). Gives the connection's index, for actAs.
    std::uint16_t programConnected(const std::string& name, Time t);
    // The records from now on are the connection's that programConnected gave this index.
    void actAs(std::uint16_t program) { program_ = std::min<std::uint16_t>(program, programs_.size() - 1); }

    void setBoardName(std::string name) { boardName_ = std::move(name); }
    const std::string& boardName() const { return boardName_; }

    // Numbers of the oldest kept record and one past the newest.
    std::uint64_t first() const { return first_; }
    std::uint64_t end() const { return next_; }
    std::size_t size() const { return static_cast<std::size_t>(next_ - first_); }
    const Record& at(std::uint64_t number) const { return ring_[number % kCapacity]; }
    const std::string& programName(std::uint16_t index) const;
    // The name with the connection's number where an earlier connection had the same name:
    // "led-demo", then "led-demo#2".
    std::string programLabel(std::uint16_t index) const;

    // The row of a kept record. Rows asked for in order cost a step each.
    Row row(std::uint64_t number) const;
    // Records from..to (both included, clipped to the kept ones) with what their rows and the
    // board before them need, to be read without this history (and without the board's lock).
    // Its copy of the records starts at the board copy before from: at most kBlock more.
    HistoryExcerpt excerpt(std::uint64_t from, std::uint64_t to) const;
    // The board right after the record, rebuilt; nothing when the record is not kept.
    std::unique_ptr<Board> boardAfter(std::uint64_t number) const;
    std::optional<Snapshot> stateAfter(std::uint64_t number) const;
    // The newest kept record at or before board time t.
    std::optional<std::uint64_t> lastAtOrBefore(Time t) const;
    // Newest kept record of a program's connection for time since its start: of the newest
    // connection of that name (its label, "led-demo#2", picks one connection) that has kept
    // records, or of the newest connection that has any when the name is empty.
    std::optional<std::uint64_t> lastAtOrBeforeSinceConnect(Time sinceConnect,
                                                            std::string_view program = {}) const;
    // The record's program connected at this board time.
    Time connectedAt(const Record& r) const;

    // The nearest kept record after from (before it, when backwards) that passes filter.
    std::optional<std::uint64_t> find(std::uint64_t from, const RowFilter& filter, bool backwards) const;

    // Where a step from a kept record lands: the next record (previous when backwards), the next
    // write, or the next time the same register is given or gives the same byte again (one scan of
    // a display the program repeats).
    enum class Step { Operation, Write, Scan };
    std::optional<std::uint64_t> step(std::uint64_t from, Step how, bool backwards) const;

    // Bytes held: records, the board copies, warnings and program names.
    std::size_t bytes() const;

    // BusObserver
    void driven(const PcPins& pins, Time t) override;
    void wrote(const PcPins& pins, unsigned address, std::uint8_t value, Time t) override;
    void read(const PcPins& pins, unsigned address, std::uint8_t value, Time t) override;
    void changed(BoardChange what, int index, double value, Time t) override;

private:
    friend class HistoryExcerpt;
    struct Checkpoint {
        std::uint64_t number;  // the board after every record before this one
        std::unique_ptr<Board> board;
        std::size_t bytes;
    };
    struct Said {
        std::uint64_t number;
        std::string text;
    };
    struct Program {
        std::string name;
        Time connected;
        std::uint32_t ordinal = 1;  // the how-manieth connection of this name
    };

    void append(const Record& r);
    void takeWarnings();
    const Checkpoint& checkpointFor(std::uint64_t number) const;
    static void replay(Board& board, const Record& r);
    // Brings replayed (the board after the records before next) to right after record number of
    // records: on from where it stands when that is on the way, else from a copy of copy, the
    // board before record start.
    template <typename Records>
    static void replayTo(const Records& records, std::unique_ptr<Board>& replayed, std::uint64_t& next,
                         const Board& copy, std::uint64_t start, std::uint64_t number);

    Board& board_;
    std::string boardName_;
    std::vector<Record> ring_;
    std::uint64_t first_ = 0;
    std::uint64_t next_ = 0;
    std::deque<Checkpoint> checkpoints_;
    std::deque<Said> warnings_;  // oldest first
    std::size_t warningBytes_ = 0;
    std::size_t warningsSeen_ = 0;  // the board's warning total as last seen
    std::vector<Program> programs_;
    std::size_t programBytes_ = 0;
    std::uint16_t program_ = 0;
    bool readOpen_ = false;  // this read cycle's read is recorded
    // The board the last row left: after every record before cachedNumber_.
    mutable std::uint64_t cachedNumber_ = 0;
    mutable std::unique_ptr<Board> cached_;
};

// A stretch of a history, taken out of it: its rows and the board before it.
class HistoryExcerpt {
public:
    // Numbers of its first record and one past its last; empty when first() == end().
    std::uint64_t first() const { return first_; }
    std::uint64_t end() const { return start_ + records_.size(); }
    const Record& at(std::uint64_t number) const { return records_[number - start_]; }
    // The row of one of its records; rows asked for in order cost a step each.
    Row row(std::uint64_t number);
    // The board right before its first record.
    std::unique_ptr<Board> boardBefore() const;

private:
    friend class History;
    std::string boardName_;
    std::uint64_t start_ = 0;          // the number of records_[0], at a board copy
    std::uint64_t first_ = 0;          // the first record asked for
    std::vector<Record> records_;      // from start_
    std::unique_ptr<Board> board_;     // the board before start_
    std::unique_ptr<Board> replayed_;  // the board before decoded_, for meanings
    std::vector<History::Program> programs_;
    std::vector<History::Said> warnings_;  // of its records, oldest first
    std::uint64_t decoded_ = 0;            // replayed_ has taken the records before this one
};

}  // namespace board
