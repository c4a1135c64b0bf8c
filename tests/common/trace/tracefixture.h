#pragma once
// The board fixture (a board on LPT1 of an in-process port, installed as the bus's backend) and a
// VCD tracer to put between the bus and the port that stamps every access with the port's virtual
// clock.

#include <memory>
#include <sstream>

#include "boardlink/ports/vcdport.h"
#include "tests/board/model/boardfixture.h"
#include "tests/common/trace/vcdreader.h"

namespace tracetest {

class TraceTest : public boardtest::BoardTest {
protected:
    // From now on every bus access goes into the file; #0 is now.
    void record() {
        tracer = std::make_unique<boardlink::VcdPort>(port, vcd, [this] { return port.now().count(); });
        boardlink::SetPortIo(tracer.get());
    }
    // Ends the recording and reads the file back.
    VcdFile finish() {
        boardlink::SetPortIo(nullptr);
        tracer.reset();
        return ReadVcd(vcd.str());
    }

    std::ostringstream vcd;
    std::unique_ptr<boardlink::VcdPort> tracer;
};

}  // namespace tracetest
