#include "common/trace/vcdtrace.h"

#include <gtest/gtest.h>

#include <sstream>

#include "boardlink/bus/bus.h"
#include "boardlink/ports/nullport.h"
#include "boardlink/ports/vcdport.h"
#include "tests/common/trace/tracefixture.h"

namespace {

using boardlink::PortA;
using boardlink::PortC;
using tracetest::VcdFile;
using History = VcdFile::History;

class VcdTrace : public tracetest::TraceTest {
protected:
    VcdTrace() { record(); }
};

TEST_F(VcdTrace, HeaderDeclaresEverySingleBitWire) {
    const VcdFile file = finish();
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.timescale, "1us");
    const std::vector<std::string> expected = {
        "d0",      "d1",      "d2",       "d3",        "d4",   "d5",  "d6",  "d7",   //
        "nstrobe", "nautofd", "ninit",    "nselectin",                               //
        "nerror",  "select",  "paperout", "nack",      "busy",                       //
        "pa0",     "pa1",     "pa2",      "pa3",       "pa4",  "pa5", "pa6", "pa7",  //
        "pb0",     "pb1",     "pb2",      "pb3",       "pb4",  "pb5", "pb6", "pb7",  //
        "pc0",     "pc1",     "pc2",      "pc3",       "pc4",  "pc5", "pc6", "pc7"};
    EXPECT_EQ(file.names, expected);
    for (int width : file.widths) EXPECT_EQ(width, 1);
    ASSERT_FALSE(file.stamps.empty());
    EXPECT_EQ(file.stamps.front(), 0);
    // At #0 every wire has a level: the PC's pins at power-on, the PPI's inputs undriven.
    for (const std::string& name : expected) EXPECT_EQ(file.of(name).size(), 1u) << name;
    EXPECT_EQ(file.at("ninit", 0), 0);
    EXPECT_EQ(file.at("nstrobe", 0), 1);
    EXPECT_EQ(file.at("pa0", 0), 1);
}

// Every access of the in-process port takes 1 us: the k-th access of the run ends at k us.
TEST_F(VcdTrace, WriteCycleShowsTheStrobeAndTheLatchedPort) {
    boardlink::WriteControl(boardlink::ModeAllOutputs);  // accesses 1..7
    boardlink::WritePort(0x09, PortA);                   // accesses 8..14
    const VcdFile file = finish();
    ASSERT_EQ(file.error, "");
    // d3 is the write strobe: low at accesses 5 and 12, the PPI latches as it rises at 7 and 14.
    EXPECT_EQ(file.of("d3"), (History{{0, 0}, {1, 1}, {5, 0}, {7, 1}, {12, 0}, {14, 1}}));
    EXPECT_EQ(file.of("d7"), (History{{0, 0}, {2, 1}, {8, 0}}));        // mode word high nibble
    EXPECT_EQ(file.of("nstrobe"), (History{{0, 1}, {3, 0}, {10, 1}}));  // D0 of 0x80, then of 0x09
    EXPECT_EQ(file.of("pa0"), (History{{0, 1}, {7, 0}, {14, 1}}));      // mode word clears the latch
    EXPECT_EQ(file.of("pa3"), (History{{0, 1}, {7, 0}, {14, 1}}));
    EXPECT_EQ(file.of("pa1"), (History{{0, 1}, {7, 0}}));
    EXPECT_EQ(file.of("pb0"), (History{{0, 1}, {7, 0}}));
    for (std::size_t i = 1; i < file.stamps.size(); ++i) EXPECT_LT(file.stamps[i - 1], file.stamps[i]);
    EXPECT_EQ(file.stamps.back(), 14);
}

TEST_F(VcdTrace, ReadCycleShowsTheInputsTheProgramRead) {
    plug(board::ModuleKind::DipSwitches);
    board.setDipSwitch(0, true, port.now());
    board.setDipSwitch(2, true, port.now());
    boardlink::WriteControl(boardlink::ModeAllCInput);  // accesses 1..7
    std::uint8_t value = 0;
    boardlink::ReadPort(PortC, value);  // RD low at 10, control read at 12, status at 13, RD high at 14
    ASSERT_EQ(value, 0x5F);
    const VcdFile file = finish();
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.of("d2"), (History{{0, 0}, {1, 1}, {10, 0}, {14, 1}}));
    // Switches 2 and 4 are off: their lines read 0 from the status read on; 1 and 3 stay 1.
    EXPECT_EQ(file.of("pc5"), (History{{0, 1}, {13, 0}}));
    EXPECT_EQ(file.of("pc7"), (History{{0, 1}, {13, 0}}));
    EXPECT_EQ(file.of("pc4"), (History{{0, 1}}));
    EXPECT_EQ(file.of("pc6"), (History{{0, 1}}));
    // D5 on pin 12 while the board answers, released with the read strobe; D7 = 0 goes out inverted.
    EXPECT_EQ(file.of("paperout"), (History{{0, 1}, {13, 0}, {14, 1}}));
    EXPECT_EQ(file.of("busy"), (History{{0, 1}}));
    // The port C outputs of the mode word were none: the latch never shows.
    EXPECT_EQ(file.at("pc0", 14), 1);
}

TEST_F(VcdTrace, AKeyDownShowsOnTheRowTheProgramRead) {
    plug(board::ModuleKind::Keypad);
    board.setKey('5', true, port.now());  // row 1, column 1
    boardlink::WriteControl(boardlink::ModeUpperCInput);
    boardlink::WritePort(0x0D, PortC);  // column 1 low
    std::uint8_t value = 0;
    boardlink::ReadPort(PortC, value);
    const auto& shown = tracer->levels();
    EXPECT_EQ(shown.ppi[2], value);  // outputs from the latch, inputs as read
    EXPECT_EQ(shown.ppi[2], 0xDD);
}

TEST(VcdRecorder, ChangesInOneMicrosecondKeepTheirOrder) {
    // A clock that stands still, as accesses faster than the file's resolution look.
    boardlink::NullPort null;
    std::ostringstream vcd;
    {
        boardlink::VcdPort tracer(null, vcd, [] { return std::int64_t{5'000}; });
        boardlink::SetPortIo(&tracer);
        boardlink::BuildLevelTable();
        boardlink::PortAddress = boardlink::Lpt1Address;
        boardlink::WritePort(0x10, PortA);
        boardlink::SetPortIo(nullptr);
    }
    const VcdFile file = tracetest::ReadVcd(vcd.str());
    ASSERT_EQ(file.error, "");
    for (std::size_t i = 1; i < file.stamps.size(); ++i) EXPECT_LT(file.stamps[i - 1], file.stamps[i]);
    // The write strobe's pulse survives: down and up again at stamps of their own.
    ASSERT_EQ(file.of("d3").size(), 4u);
    EXPECT_EQ(file.of("d3")[2].second, 0);
    EXPECT_EQ(file.of("d3")[3].second, 1);
    EXPECT_LT(file.of("d3")[2].first, file.of("d3")[3].first);
}

TEST(VcdRecorder, OtherPrinterPortGoesThroughUnrecorded) {
    boardlink::NullPort null;
    std::ostringstream vcd;
    std::int64_t now = 0;
    boardlink::VcdPort tracer(null, vcd, [&] { return now += 1000; });
    tracer.out(0x378, 0x0F);
    tracer.out(0x278, 0xF0);
    tracer.out(0x3BC, 0xF0);
    EXPECT_EQ(tracer.levels().data, 0x0F);
}

// The board process sees pin levels, not registers: the same conversation recorded at the board's
// end of the cable shows the same port levels as at the PC's end.
class RecordingTap : public board::CableEnd {
public:
    RecordingTap(board::CableEnd& board, boardlink::VcdRecorder& recorder)
        : board_(board), recorder_(recorder) {}
    void drive(const board::PcPins& pins, board::Time t) override {
        board_.drive(pins, t);
        recorder_.drive(pins, t);
    }
    board::BoardPins sense(board::Time t) override {
        const board::BoardPins pins = board_.sense(t);
        recorder_.sense(pins, t);
        return pins;
    }

private:
    board::CableEnd& board_;
    boardlink::VcdRecorder& recorder_;
};

TEST_F(VcdTrace, BoardEndRecordingMatchesThePcEnd) {
    std::ostringstream boardVcd;
    boardlink::VcdRecorder recorder(boardVcd, port.now());
    RecordingTap tap(board, recorder);
    port.attach(boardlink::Lpt1Address, &tap);
    plug(board::ModuleKind::Keypad);
    board.setKey('7', true, port.now());  // row 2, column 0
    boardlink::WriteControl(boardlink::ModeUpperCInput);
    boardlink::WritePort(0x0E, PortC);
    std::uint8_t value = 0;
    boardlink::ReadPort(PortC, value);
    EXPECT_EQ(value, 0xBE);
    EXPECT_EQ(recorder.levels(), tracer->levels());
    recorder.finish(port.now());
    const VcdFile file = tracetest::ReadVcd(boardVcd.str());
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.of("pc6").back().second, 0);
    // The board answers D6 = 0 on pin 10 during the read, and lets go after it.
    const History& nack = file.of("nack");
    ASSERT_EQ(nack.size(), 3u);
    EXPECT_EQ(nack[1].second, 0);
    EXPECT_EQ(nack[2].second, 1);
}

TEST(VcdNames, ExtensionChoosesTheWaveform) {
    const struct {
        const char* name;
        bool vcd;
        const char* save;
    } cases[] = {
        {"run.vcd", true, "run.gtkw"},
        {"dir/RUN.VCD", true, "dir/RUN.gtkw"},
        {"run.txt", false, "run.txt.gtkw"},
        {".vcd", false, ".vcd.gtkw"},
        {"run.vcd.txt", false, "run.vcd.txt.gtkw"},
        {"vcd", false, "vcd.gtkw"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(boardlink::IsVcdFileName(c.name), c.vcd) << c.name;
        EXPECT_EQ(boardlink::GtkwaveSaveName(c.name), c.save) << c.name;
    }
}

TEST(GtkwaveSave, GroupsTheWiresIntoBuses) {
    std::ostringstream save;
    boardlink::WriteGtkwaveSave(save, "out/run.vcd");
    const std::string text = save.str();
    EXPECT_NE(text.find("[dumpfile] \"out/run.vcd\""), std::string::npos);
    EXPECT_NE(text.find("#{vantix.ppi.pa[7:0]} vantix.ppi.pa7 vantix.ppi.pa6"), std::string::npos);
    EXPECT_NE(text.find("#{vantix.ppi.pc[7:0]}"), std::string::npos);
    EXPECT_NE(text.find("#{vantix.lpt.d[7:0]}"), std::string::npos);
    EXPECT_NE(text.find("vantix.lpt.busy\n"), std::string::npos);
    EXPECT_NE(text.find("+{/wr (d3)} vantix.lpt.d3\n"), std::string::npos);
}

}  // namespace
