#pragma once
// A board on LPT1 of an in-process port, installed as the bus's backend, and a VCD tracer to put
// between them that stamps every access with the port's virtual clock.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "board.h"
#include "bus.h"
#include "inprocessport.h"
#include "vcdreader.h"
#include "vcdtrace.h"

namespace tracetest {

class TraceTest : public ::testing::Test {
protected:
    TraceTest() {
        port.attach(boardlink::Lpt1Address, &board);
        boardlink::SetPortIo(&port);
        boardlink::PortAddress = boardlink::Lpt1Address;
        boardlink::DelayTime = 0;
        boardlink::BuildLevelTable();
    }
    ~TraceTest() override { boardlink::SetPortIo(nullptr); }

    // From now on every bus access goes into the file; #0 is now.
    void record() {
        tracer = std::make_unique<boardlink::VcdPort>(port, vcd, [this] { return port.now().count(); });
        boardlink::SetPortIo(tracer.get());
    }

    void plug(board::ModuleKind kind) { board.select(kind, port.now()); }
    // Ends the recording and reads the file back.
    VcdFile finish() {
        boardlink::SetPortIo(nullptr);
        tracer.reset();
        return ReadVcd(vcd.str());
    }

    board::Board board;
    board::InProcessPort port;
    std::ostringstream vcd;
    std::unique_ptr<boardlink::VcdPort> tracer;
};

}  // namespace tracetest
