#pragma once
// What an open board holds, and how a test attaches a board to a port of its own.

#include <memory>

#include <vantix5/vantix5.h>
#include "boardlink/ports/backends.h"

namespace vantix5 {

struct Board::State {
    std::unique_ptr<boardlink::OpenedBackend> backend;  // none when a test gave the port
    bool open = true;
};

// A board over the port the bus uses now (a test's in-process board), with the options' LPT and Delay.
Board AttachBoard(std::unique_ptr<Board::State> state);
Board AttachToCurrentPort(const Options& options);

}  // namespace vantix5
