#include <gtest/gtest.h>

#include <sstream>

#include "boardlink/ports/nullport.h"
#include "boardlink/ports/traceport.h"
#include "tests/support/recordingport.h"

namespace {

TEST(NullPort, RegistersOfAnUnconnectedPrinterPort) {
    boardlink::NullPort port;
    port.out(0x378, 0x5D);
    port.out(0x37A, 0x04);
    port.out(0x278, 0x0E);
    EXPECT_EQ(port.in(0x378), 0x5D);
    EXPECT_EQ(port.in(0x37A), 0x04);
    EXPECT_EQ(port.in(0x379), 0x7F);
    EXPECT_EQ(port.in(0x278), 0x0E);  // each port keeps its own latches
    EXPECT_EQ(port.in(0x279), 0x7F);
    EXPECT_EQ(port.in(0x27A), 0x00);
    EXPECT_EQ(port.in(0x300), 0xFF);  // no port there
}

TEST(NullPort, BusReadOfNothingAttached) {
    boardlink::NullPort null;
    boardlink::SetPortIo(&null);
    boardlink::PortAddress = boardlink::Lpt1Address;
    boardlink::BuildLevelTable();
    std::uint8_t value = 0;
    boardlink::ReadPort(boardlink::PortC, value);
    // Released control lines read high, status 0x7F: high nibble 0x70, low nibble 0xF.
    EXPECT_EQ(value, 0x7F);
    boardlink::SetPortIo(nullptr);
}

TEST(TracePort, OneLinePerAccessWithMicroseconds) {
    testsupport::RecordingPort inner;
    inner.status = 0xA7;
    std::ostringstream sink;
    std::int64_t now = 5'000'000;  // the tracer's start
    boardlink::TracePort trace(inner, sink, [&] { return now; });
    trace.out(0x378, 0x0D);
    now += 1'500;
    EXPECT_EQ(trace.in(0x379), 0xA7);
    now += 2'000'999;
    trace.sleep(10);
    now += 10'000'000;
    trace.out(0x27A, 0x04);
    EXPECT_EQ(sink.str(), "0 out 0x378 0x0d\n1 in 0x379 0xa7\n2002 sleep 10\n12002 out 0x27a 0x04\n");
    // Every access also reached the wrapped backend.
    EXPECT_EQ(inner.lines,
              (std::vector<std::string>{"out 0x378 0x0d", "in 0x379 0xa7", "sleep 10", "out 0x27a 0x04"}));
}

}  // namespace
