#pragma once
// A board on LPT1 of an in-process port, installed as the bus's backend, with the bus state as a
// program's frame leaves it (Delay 0 unless a test sets another).

#include <gtest/gtest.h>

#include "board/model/board.h"
#include "boardlink/bus/bus.h"
#include "boardlink/ports/inprocessport.h"

namespace boardtest {

class BoardTest : public ::testing::Test {
protected:
    // accessTime: how far each access moves the clock (0: every access at one stamp).
    explicit BoardTest(board::Time accessTime = boardlink::InProcessPort::kAccessTime) : port(accessTime) {
        port.attach(boardlink::Lpt1Address, &board);
        boardlink::SetPortIo(&port);
        boardlink::PortAddress = boardlink::Lpt1Address;
        boardlink::DelayTime = 0;
        boardlink::BuildLevelTable();
        boardlink::SetProgramModeWord(std::nullopt);
    }
    ~BoardTest() override {
        boardlink::SetPortIo(nullptr);
        boardlink::SetProgramModeWord(std::nullopt);
    }

    void plug(board::ModuleKind kind) { board.select(kind, port.now()); }
    std::uint8_t read(unsigned reg) {
        std::uint8_t value = 0;
        boardlink::ReadPort(reg, value);
        return value;
    }
    board::Snapshot snap() const { return board.snapshot(port.now()); }

    board::Board board;
    boardlink::InProcessPort port;
};

}  // namespace boardtest
