#pragma once
// What an open board holds, and how a test attaches a board to a port of its own.

#include <atomic>
#include <memory>

#include <vantix5/vantix5.h>
#include "boardlink/ports/backends.h"

namespace vantix5 {

struct Board::State {
    std::unique_ptr<boardlink::OpenedBackend> backend;  // none when a test gave the port
    std::atomic<bool> open{true};
};

// One call of the library on the board: it holds the bus, so that every bus cycle is whole and a
// call from another thread waits for it; a closed board throws ArgumentError, as a closed file
// does. A call stops between two cycles (and in a sleep) when the board is closed from another
// thread, or when the interrupt check says so (Interrupted).
class BusUse {
public:
    explicit BusUse(const Board& board);
    ~BusUse();
    BusUse(const BusUse&) = delete;
    BusUse& operator=(const BusUse&) = delete;
};

// A board over the port the bus uses now (a test's in-process board), with the options' LPT and Delay.
Board AttachBoard(std::unique_ptr<Board::State> state);
Board AttachToCurrentPort(const Options& options);

}  // namespace vantix5
