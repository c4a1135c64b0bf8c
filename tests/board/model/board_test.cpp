/*
 * Tests of the board model, driven through a simulated printer port. The fixture supplies `port`,
 * `board`, `read`, `snap` and `plug`, and `WriteControl` and `WritePort` run whole write cycles
 * through that port. The tests then check the 8255's latches, its warnings and what each plugged
 * module shows in a snapshot. Time moves only by `port.advance` and by the port's accesses, so
 * on-times, rates and warning times come out as exact sums. The free tests at the end check the
 * module names, the wiring texts and the type table against the list of kinds.
 */
#include "board/model/board.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/model/modulekind.h"
#include "board/model/modules/types.h"
#include "board/model/wiring.h"
#include "boardlink/ports/printerport.h"
#include "tests/board/model/boardfixture.h"

namespace {

using board::ModuleKind;
using boardlink::PortA;
using boardlink::PortB;
using boardlink::PortC;
using boardlink::WriteControl;
using boardlink::WritePort;
using namespace std::chrono_literals;

// Names the fixture's tests `Board`; the class adds nothing of its own.
class Board : public boardtest::BoardTest {};

// A `PrinterPort` with no board attached shows the bare register behaviour, then the fixture's
// port at 0x378 shows the same with the idle board behind it.
TEST_F(Board, CablePinsAndRegisters) {
    boardlink::PrinterPort nothing;
    // Every status pin is high, yet bit 7 reads 0, since that bit is inverted as on a standard
    // port's BUSY line.
    EXPECT_EQ(nothing.read(boardlink::kStatusOffset, {}), 0x7F);
    nothing.write(boardlink::kControlOffset, 0x25, {});
    EXPECT_EQ(nothing.read(boardlink::kControlOffset, {}), 0x25);
    nothing.write(boardlink::kDataOffset, 0xA5, {});
    EXPECT_EQ(nothing.read(boardlink::kDataOffset, {}), 0xA5);
    // Only the low four control bits reach the cable, and bits 0, 1 and 3 are inverted there: 0x25
    // keeps 0x05, and 0x05 ^ 0x0B gives 0x0E on the pins.
    EXPECT_EQ(nothing.pins().control, 0x05 ^ 0x0B);
    // With the board idle the status pins float high and the control lines carry the PC's drive.
    EXPECT_EQ(port.in(0x379), 0x7F);
    port.out(0x37A, 0x0B);
    EXPECT_EQ(port.in(0x37A), 0x0B);
    EXPECT_EQ(port.in(0x300), 0xFF);  // no port there
}

TEST_F(Board, WritesLandInThePpiOnTheWriteStrobe) {
    // Mode word 0x80 makes A, B and C all mode-0 outputs, so each write lands in its latch.
    WriteControl(0x80);
    WritePort(0x5A, PortB);
    WritePort(0xC3, PortA);
    WritePort(0x0F, PortC);
    EXPECT_EQ(board.ppi().modeWord(), 0x80);
    EXPECT_EQ(board.ppi().latch(board::Ppi8255::A), 0xC3);
    EXPECT_EQ(board.ppi().latch(board::Ppi8255::B), 0x5A);
    EXPECT_EQ(board.ppi().latch(board::Ppi8255::C), 0x0F);
    // A read cycle of an output port returns its latch through the status and control lines.
    EXPECT_EQ(read(PortA), 0xC3);
    EXPECT_EQ(read(PortB), 0x5A);
    EXPECT_EQ(read(PortC), 0x0F);
}

// After a warning, further writes with the same cause stay silent. So 0x18 to A, 0x23 to A and the
// second write to C add nothing, while writes that drive lines add nothing either.
TEST_F(Board, WritesThatDriveNothingAreExplainedOncePerCause) {
    WritePort(0x19, PortA);  // at power-on every port is an input
    WritePort(0x18, PortA);
    // Bit 7 clear makes this a bit set/reset word: bits 3..1 = 011 pick PC3, and bit 0 sets it.
    WriteControl(0x07);  // bit set PC3
    WriteControl(0x90);  // A input, B and C outputs
    WritePort(0x22, PortA);
    WritePort(0x23, PortA);
    WritePort(0x01, PortB);
    WritePort(0x0F, PortC);
    // 0x99 makes A, C upper and C lower inputs and leaves only B an output.
    WriteControl(0x99);  // A and all of C inputs
    WritePort(0x0F, PortC);
    WriteControl(0x98);  // C upper in, C lower out: writes to C still drive the lower half
    WritePort(0xFF, PortC);
    // Bits 3..1 = 111 pick PC7, which 0x98 made an input.
    WriteControl(0x0F);  // bit set PC7, an input
    // The advice given when the input direction is still the power-on default 0x9B, since no mode
    // word has been written yet.
    const std::string restart =
        " \u2014 restart the program so it sends its mode word, or have it write one first";
    // The advice given once the program's own mode word made the port an input.
    const std::string byMode = " \u2014 the program's mode word makes it an input";
    const std::vector<std::string> expected = {
        "port A is an input since power-on (mode 0x9b): the write of 0x19 drives nothing" + restart,
        "port C bit 3 is an input since power-on (mode 0x9b): the bit set/reset word of 0x07 drives nothing" +
            restart,
        "port A is an input since mode word 0x90: the write of 0x22 drives nothing" + byMode,
        "port C is an input since mode word 0x99: the write of 0x0f drives nothing" + byMode,
        "port C bit 7 is an input since mode word 0x98: the bit set/reset word of 0x0f drives nothing" +
            byMode,
    };
    std::vector<std::string> texts;
    // The warnings are compared in the order they were logged.
    for (const board::Warning& w : snap().warnings) texts.push_back(w.text);
    EXPECT_EQ(texts, expected);
}

TEST_F(Board, WarningsCarryTheTimeSinceTheBoardStarted) {
    // A board that starts at 5 s, so its warning times are offsets from then, not from the port
    // clock's zero.
    board::Board late(5s);
    port.attach(boardlink::Lpt1Address, &late);
    port.advance(7s);
    WriteControl(0xA0);
    const auto s = late.snapshot(port.now());
    ASSERT_EQ(s.warnings.size(), 1u);
    // The port clock is at 7 s plus the 7 us of the write cycle, and the board's 5 s start is
    // taken off, giving 2 s + 7 us.
    EXPECT_EQ(s.warnings[0].time, 2s + 7us);
}

TEST_F(Board, PowerOnInputsReadOnesAndAModeWordClearsOutputs) {
    EXPECT_EQ(read(PortA), 0xFF);
    EXPECT_EQ(read(PortC), 0xFF);
    // Writing a mode word clears every output latch, so the 0x77 written between the two mode
    // words reads back as 0.
    WriteControl(0x80);
    WritePort(0x77, PortA);
    WriteControl(0x80);
    EXPECT_EQ(read(PortA), 0x00);
}

TEST_F(Board, ModeOneIsWarnedWithItsTime) {
    // Bits 6..5 = 01 ask group A for mode 1, which the model does not run.
    WriteControl(0xA0);
    const auto s = snap();
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_EQ(s.warnings[0].text, "PPI: mode word 0xa0 asks for mode 1 or 2; run as mode 0");
    EXPECT_EQ(s.warnings[0].time, 7us);  // the write strobe rises at the seventh access, 1 us each
}

TEST_F(Board, TwoPrinterPortsReachTwoBoards) {
    board::Board second;
    port.attach(boardlink::Lpt2Address, &second);
    WriteControl(0x80);
    WritePort(0x11, PortA);
    // Later cycles go to the second board's base address, while the first board keeps the 0x11 it
    // was sent.
    boardlink::PortAddress = boardlink::Lpt2Address;
    WriteControl(0x80);
    WritePort(0x22, PortA);
    EXPECT_EQ(board.snapshot(port.now()).leds, 0x11);
    EXPECT_EQ(second.snapshot(port.now()).leds, 0x22);
}

// Each case plugs a module and writes 0x80 again, which clears the latches before the value is
// written, so no case sees the one before it.
TEST_F(Board, OutputModulesFollowPortA) {
    const struct {
        ModuleKind kind;
        std::uint8_t value;
        void (*check)(const board::Snapshot&);
    } cases[] = {
        {ModuleKind::Led, 0x09, [](const board::Snapshot& s) { EXPECT_EQ(s.leds, 0x09); }},
        {ModuleKind::SsrSwitches, 0xFE,
         [](const board::Snapshot& s) {
             // The SSR lines are active low: 0xFE has only bit 0 at 0, so only L1 is on.
             EXPECT_EQ(s.switches, (std::array<bool, 4>{true, false, false, false}));
         }},
        {ModuleKind::SsrSwitches, 0xF5,
         [](const board::Snapshot& s) {
             // 0xF5 is 1111 0101: bits 1 and 3 are 0, so L2 and L4 are on.
             EXPECT_EQ(s.switches, (std::array<bool, 4>{false, true, false, true}));
         }},
        {ModuleKind::Relay, 0x10, [](const board::Snapshot& s) { EXPECT_TRUE(s.relay); }},
        {ModuleKind::Relay, 0xEF, [](const board::Snapshot& s) { EXPECT_FALSE(s.relay); }},
        {ModuleKind::Dac, 128, [](const board::Snapshot& s) { EXPECT_NEAR(s.dacVolts, 2.5098, 1e-4); }},
        {ModuleKind::Dac, 255, [](const board::Snapshot& s) { EXPECT_EQ(s.dacVolts, 5.0); }},
    };
    for (const auto& c : cases) {
        plug(c.kind);
        WriteControl(0x80);
        WritePort(c.value, PortA);
        c.check(snap());
    }
}

TEST_F(Board, UndrivenLinesAreAtRest) {
    plug(ModuleKind::SsrSwitches);  // active low: an input port must not switch them on
    auto s = snap();
    EXPECT_EQ(s.switches, (std::array<bool, 4>{}));
    EXPECT_EQ(s.outputs, (std::array<std::uint8_t, 3>{0, 0, 0}));
    // The latches stay 0, but each line reads 1 because no port drives it.
    EXPECT_EQ(s.ports, (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}));
}

TEST_F(Board, SwitchInputsReadOnPortCUpper) {
    plug(ModuleKind::DipSwitches);
    // 0x89 makes C upper and C lower inputs and A and B outputs.
    WriteControl(0x89);
    board.setDipSwitch(0, true, port.now());
    board.setDipSwitch(3, true, port.now());
    // Switches 0 and 3 are on PC4 and PC7: 0x10 | 0x80 = 0x90.
    EXPECT_EQ(read(PortC) & 0xF0, 0x90);
    plug(ModuleKind::DcInputs);
    board.setDcInput(1, true, port.now());
    // With the DC inputs plugged, input 1 is read on PC5 (0x20), and the DIP switches no longer
    // show.
    EXPECT_EQ(read(PortC) & 0xF0, 0x20);
    EXPECT_EQ(snap().dcInputs, (std::array<bool, 4>{false, true, false, false}));
}

TEST_F(Board, KeypadRowReadsLowOnlyWithItsColumnDriven) {
    plug(ModuleKind::Keypad);
    // 0x88 makes C upper an input for the rows and C lower an output for the column drive.
    WriteControl(0x88);
    ASSERT_TRUE(board.setKey('5', true, port.now()));  // row 1, column 1
    // `setKey` reports false for '#', so '5' is the only key down.
    EXPECT_FALSE(board.setKey('#', true, port.now()));
    const struct {
        std::uint8_t drive;
        std::uint8_t rows;
    } cases[] = {{0xF6, 0xF0}, {0xF5, 0xD0}, {0xF3, 0xF0}, {0xF0, 0xD0}, {0xF7, 0xF0}};
    for (const auto& c : cases) {
        WritePort(c.drive, PortC);
        EXPECT_EQ(read(PortC) & 0xF0, c.rows) << std::hex << int(c.drive);
    }
    board.setKey('5', false, port.now());
    WritePort(0xF0, PortC);
    EXPECT_EQ(read(PortC) & 0xF0, 0xF0);
}

TEST_F(Board, AdcThroughTheBus) {
    plug(ModuleKind::Adc);
    WriteControl(0x88);
    // A knob voltage of 5 x 0xA5 / 255 converts to the code 0xA5 exactly.
    board.setKnob(1, 5.0 * 0xA5 / 255, port.now());
    // /CS low, then start, SGL, ODD = 1 on rising clocks (CS bit 3, CLK bit 2, DI bit 0).
    for (std::uint8_t v : {0x00, 0x01, 0x05, 0x01, 0x05, 0x01, 0x05, 0x01}) WritePort(v, PortC);
    EXPECT_EQ(read(PortC) & 0x10, 0x00);  // null bit
    unsigned code = 0;
    for (int k = 0; k < 8; ++k) {
        // The rising edge (0x05) then the falling edge (0x01) shift out the next bit. DO is read
        // after the fall, and codes come most significant bit first.
        WritePort(0x05, PortC);
        WritePort(0x01, PortC);
        code = code << 1 | (read(PortC) >> 4 & 1);
    }
    EXPECT_EQ(code, 0xA5u);
    WritePort(0x08, PortC);
    EXPECT_EQ(read(PortC) & 0xF0, 0xF0);  // deselected: DO floats high, PC5..7 read 1
}

TEST_F(Board, MatrixShiftLatchAndRowCounterOrder) {
    plug(ModuleKind::DotMatrix);
    WriteControl(0x80);
    // Sends 16 bits, the low byte first and each byte from bit 7 down. Data goes on PA5 and is
    // clocked by a pulse on PA1, and PA2 then latches the word. PA0 stays 0 throughout, so the
    // columns remain enabled.
    auto shiftWord = [](std::uint16_t w) {
        for (std::uint8_t byte : {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)})
            for (int k = 7; k >= 0; --k) {
                const std::uint8_t data = (byte >> k & 1) ? 0x20 : 0x00;
                WritePort(data, PortA);
                WritePort(data | 0x02, PortA);
                WritePort(data, PortA);
            }
        WritePort(0x04, PortA);
        WritePort(0x00, PortA);
    };
    WritePort(0x40, PortA);  // row reset: output 0, no row
    WritePort(0x00, PortA);
    // 0x8001 sets only the two end bits, which light columns 0 and 15 of the row.
    shiftWord(0x8001);
    WritePort(0x80, PortA);  // row clock: output 1 = row 0
    WritePort(0x00, PortA);
    port.advance(500ms);
    auto dots = snap().dots;
    EXPECT_EQ(dots[0][0].onFraction, 1.0f);
    EXPECT_TRUE(dots[0][15].lit);
    EXPECT_EQ(dots[0][1].onFraction, 0.0f);
    EXPECT_FALSE(dots[0][1].lit);
    EXPECT_FALSE(dots[1][0].lit);
    // Output enable (PA0) high blanks the columns.
    WritePort(0x01, PortA);
    port.advance(250ms);
    dots = snap().dots;
    // Blanked for 250 ms out of the last 500 ms, the dot was on for half of that window.
    EXPECT_NEAR(dots[0][0].onFraction, 0.5f, 0.025f);
    // Two more row clocks: row 2.
    WritePort(0x80, PortA), WritePort(0x00, PortA), WritePort(0x80, PortA), WritePort(0x00, PortA);
    port.advance(500ms);
    dots = snap().dots;
    EXPECT_TRUE(dots[2][0].lit);
    // Row 0 has been dark for the whole 500 ms since the row counter moved on.
    EXPECT_EQ(dots[0][0].onFraction, 0.0f);
}

TEST_F(Board, SegmentsOnTimeIsTheFractionOfTheLastHalfSecond) {
    plug(ModuleKind::SevenSegment);
    WriteControl(0x80);
    port.advance(1s);
    WritePort(2, PortB);
    // 0x06 sets segments b and c, which are indexes 1 and 2.
    WritePort(0x06, PortA);  // "1" on digit 2
    port.advance(250ms);
    WritePort(0x00, PortA);
    port.advance(250ms);
    const auto s = snap();
    // Over the last half second, to the eye's resolution of a fiftieth of it.
    EXPECT_NEAR(s.segments[2][1].onFraction, 0.5, 0.025);
    EXPECT_NEAR(s.segments[2][2].onFraction, 0.5, 0.025);
    // Out for the last 250 ms: the eye sees it dark, though it was on for half the time.
    EXPECT_FALSE(s.segments[2][1].lit);
    EXPECT_EQ(s.segments[2][0].onFraction, 0.0f);
    EXPECT_EQ(s.segments[1][1].onFraction, 0.0f);
    // No digit is selected, so even 0xFF on port A lights nothing.
    WritePort(7, PortB);  // selects no digit
    WritePort(0xFF, PortA);
    port.advance(500ms);
    for (const auto& digit : snap().segments)
        for (const board::Lamp& segment : digit) {
            EXPECT_EQ(segment.onFraction, 0.0f);
            EXPECT_FALSE(segment.lit);
        }
}

// Two digits scanned, each lit for 4 ms a scan; a ghost of digit 1's pattern sits on digit 0
// (the pattern written before the digit select moves on) for part of that.
TEST_F(Board, LitIsJudgedAgainstTheDisplaysOwnScan) {
    plug(ModuleKind::SevenSegment);
    WriteControl(0x80);
    const struct {
        board::Time ghost;
        bool ghostLit;
    } cases[] = {{500us, false}, {1ms, false}, {4ms, true}};
    // Each scan puts "1" on digit 0 for 4 ms, then "2" stays on digit 0 for the ghost time before
    // digit 1 shows "2" for 4 ms. The display then goes dark for 2 ms. A ghost of 500 us or 1 ms
    // is too short to count as lit, but a 4 ms ghost matches the digits' own lit time.
    for (const auto& c : cases) {
        for (int scan = 0; scan < 100; ++scan) {
            WritePort(0, PortB);
            WritePort(0x06, PortA);  // "1"
            port.advance(4ms);
            WritePort(0x5B, PortA);  // "2", still on digit 0
            port.advance(c.ghost);
            WritePort(1, PortB);
            port.advance(4ms);
            WritePort(0x00, PortA);
            port.advance(2ms);
        }
        const auto s = snap().segments;
        unsigned lit0 = 0, lit1 = 0;
        for (int k = 0; k < 8; ++k) {
            lit0 |= s[0][k].lit ? 1u << k : 0u;
            lit1 |= s[1][k].lit ? 1u << k : 0u;
        }
        // 0x5F = 0x06 | 0x5B: once lit, the ghost adds its segments to the "1".
        EXPECT_EQ(lit0, c.ghostLit ? 0x5Fu : 0x06u) << c.ghost.count();
        EXPECT_EQ(lit1, 0x5Bu) << c.ghost.count();
        EXPECT_EQ(s[2][0].onFraction, 0.0f);
        // The ghost's own segments glow as dimly as its share of the brightest.
        EXPECT_GT(s[0][0].onFraction, 0.0f) << c.ghost.count();
        // Segment a belongs only to "2", so on digit 0 it is on for the ghost time. Segment b is
        // in both patterns and is on for 4 ms plus the ghost. With a 1 ms ghost the level is 1 / 5
        // = 0.2.
        EXPECT_NEAR(s[0][0].level, std::chrono::duration<double>(c.ghost) / (4ms + c.ghost), 0.05)
            << c.ghost.count();
    }
    // A stray pulse on a dark display lights nothing.
    WritePort(0x00, PortA);
    port.advance(1s);
    WritePort(0x7F, PortA);
    port.advance(1ms);
    WritePort(0x00, PortA);
    for (const auto& digit : snap().segments)
        for (const board::Lamp& segment : digit) EXPECT_FALSE(segment.lit);
}

TEST_F(Board, StepperModesAndTheOppositePair) {
    plug(ModuleKind::Stepper);
    WriteControl(0x80);
    const struct {
        std::vector<std::uint8_t> patterns;
        // Wave drive and two-phase drive each move two half steps per pattern, while half-stepping
        // moves one.
        long halfStepsEach;
    } modes[] = {
        {{0x01, 0x02, 0x04, 0x08}, 2},
        {{0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09}, 1},
        {{0x03, 0x06, 0x0C, 0x09}, 2},
    };
    for (const auto& m : modes) {
        for (std::uint8_t p : m.patterns) WritePort(p, PortA);  // settle on the first pattern
        const auto before = snap().stepper;
        for (int round = 0; round < 3; ++round)
            for (std::uint8_t p : m.patterns) WritePort(p, PortA);
        const auto after = snap().stepper;
        // Three rounds through the patterns: each write is one move, including the return to the
        // first pattern.
        const long moves = 3 * static_cast<long>(m.patterns.size());
        EXPECT_EQ(after.steps - before.steps, moves);
        EXPECT_EQ(after.position - before.position, moves * m.halfStepsEach);
    }
    const auto before = snap().stepper;
    // 0x05 energises phases A and C, an opposite pair. The position is kept and the state is
    // marked invalid.
    WritePort(0x05, PortA);
    auto s = snap();
    EXPECT_TRUE(s.stepper.invalid);
    EXPECT_EQ(s.stepper.position, before.position);
    ASSERT_FALSE(s.warnings.empty());
    EXPECT_EQ(s.warnings.back().text, "Stepper: pattern 0x5 energises opposite phases, no position");
    WritePort(0x0A, PortA);
    // 0x0A, phases B and D, is the second opposite pair, so it logs the second warning.
    EXPECT_EQ(snap().warningTotal, 2u);
    WritePort(0x01, PortA);
    EXPECT_FALSE(snap().stepper.invalid);
}

TEST_F(Board, StepperAngleAndRate) {
    plug(ModuleKind::Stepper);
    WriteControl(0x80);
    WritePort(0x01, PortA);
    for (std::uint8_t p : {0x02, 0x04, 0x08, 0x01}) {
        port.advance(10ms);
        WritePort(p, PortA);
    }
    const auto s = snap().stepper;
    // Each step takes 10 ms plus the 7 us write cycle: 1e9 ns / 10 007 000 ns, about 99.93 Hz.
    EXPECT_DOUBLE_EQ(s.angle, 30.0);  // four full steps of 7.5 degrees
    // Each step: 10 ms plus one write cycle (seven accesses) at Delay 0.
    EXPECT_DOUBLE_EQ(s.stepRateHz, 1e9 / (10e6 + 7e3));
    port.advance(2s);
    // After 2 s with no step, the rate reads 0.
    EXPECT_EQ(snap().stepper.stepRateHz, 0.0);
}

TEST_F(Board, SpeakerPitchFromEdgeTimes) {
    plug(ModuleKind::Speaker);
    WriteControl(0x80);
    for (int k = 0; k < 10; ++k) {
        // Level changes come 2 ms plus a 7 us write apart, so a period of two changes is 4.014 ms,
        // about 249.1 Hz.
        WritePort(k % 2 ? 0x00 : 0x20, PortA);
        port.advance(2ms);
    }
    port.advance(30ms);  // one long gap does not move the median
    for (int k = 0; k < 10; ++k) {
        WritePort(k % 2 ? 0x00 : 0x20, PortA);
        port.advance(2ms);
    }
    const auto s = snap();
    EXPECT_DOUBLE_EQ(s.speaker.frequencyHz, 1e9 / (4e6 + 14e3));
    port.advance(2s);
    EXPECT_EQ(snap().speaker.frequencyHz, 0.0);
}

TEST_F(Board, SpeedMotorFollowsWithATimeConstant) {
    plug(ModuleKind::SpeedMotor);
    WriteControl(0x80);
    // PB 255 is full speed, and 0x02 sets PA1 for right.
    WritePort(255, PortB);
    WritePort(0x02, PortA);  // right
    port.advance(200ms);
    // Speed after 200 ms is 1 - e^-1, which fixes the time constant at 200 ms.
    EXPECT_NEAR(snap().motor.speed, 1.0 - std::exp(-1.0), 1e-4);
    port.advance(2s);
    EXPECT_NEAR(snap().motor.speed, 1.0, 1e-4);
    EXPECT_EQ(snap().motor.drive, 1);
    WritePort(0x03, PortA);  // both: stop
    port.advance(3s);
    // With both directions set the drive is 0. After 3 s, 15 time constants, the speed is within
    // 1e-4 of 0.
    EXPECT_NEAR(snap().motor.speed, 0.0, 1e-4);
    EXPECT_EQ(snap().motor.drive, 0);
}

TEST_F(Board, SelectingAnotherModulePowersItUp) {
    plug(ModuleKind::Led);
    WriteControl(0x80);
    WritePort(0x0F, PortA);
    EXPECT_EQ(snap().leds, 0x0F);
    plug(ModuleKind::Dac);  // the new module sees the port as it is
    EXPECT_EQ(snap().dacCode, 0x0F);
    EXPECT_EQ(board.module(), ModuleKind::Dac);
    // A knob set beyond the supply is clamped to 5 V.
    board.setKnob(0, 9.0, port.now());
    EXPECT_EQ(snap().knobs[0], 5.0);
}

TEST_F(Board, ResetIsPowerOn) {
    WriteControl(0x80);
    WritePort(0xFF, PortA);
    board.setDipSwitch(2, true, port.now());
    // 0xC0 asks for mode 2 and logs a warning, which the reset must clear.
    WriteControl(0xC0);
    board.reset(port.now());
    const auto s = snap();
    EXPECT_EQ(s.modeWord, 0x9B);
    EXPECT_EQ(s.leds, 0);
    EXPECT_EQ(s.dipSwitches, (std::array<bool, 4>{}));
    EXPECT_TRUE(s.warnings.empty());
    // Reset also returns the module to the LED bank.
    EXPECT_EQ(s.module, ModuleKind::Led);
}

TEST(ModuleKind, ProgramNamesMapToModules) {
    const struct {
        const char* program;
        ModuleKind kind;
    } cases[] = {
        {"led-demo", ModuleKind::Led},
        {"ssrac-demo", ModuleKind::SsrSwitches},
        {"relay-demo", ModuleKind::Relay},
        {"dac-demo", ModuleKind::Dac},
        {"segment-demo", ModuleKind::SevenSegment},
        {"dotled-demo", ModuleKind::DotMatrix},
        {"lcd-demo", ModuleKind::Lcd},
        {"dipsw-demo", ModuleKind::DipSwitches},
        {"dcin-demo", ModuleKind::DcInputs},
        {"scankey-demo", ModuleKind::Keypad},
        {"adc0832-demo", ModuleKind::Adc},
        {"onoff-demo", ModuleKind::OnOffMotor},
        {"motorctl-demo", ModuleKind::SpeedMotor},
        {"stepping-demo", ModuleKind::Stepper},
        {"speaker-demo", ModuleKind::Speaker},
        {"bin/led-demo", ModuleKind::Led},
    };
    // A program is found by the last part of its path, so "bin/led-demo" maps like "led-demo", but
    // a bare module name such as "led" does not.
    for (const auto& c : cases) EXPECT_EQ(board::ModuleForProgram(c.program), c.kind) << c.program;
    EXPECT_EQ(board::ModuleForProgram("led"), std::nullopt);
    EXPECT_EQ(board::ModuleForProgram(""), std::nullopt);
    EXPECT_EQ(board::ModuleName(ModuleKind::Lcd), "LCD 16 x 2");
    EXPECT_EQ(board::AllModules().size(), 15u);
}

// The wiring line the board window shows under each module, written from the pin constants the
// modules use.
TEST(Wiring, TextNamesTheLinesTheModulesUse) {
    const struct {
        ModuleKind kind;
        const char* text;
    } cases[] = {
        {ModuleKind::Led, "PA0..PA7: LED k lit while bit k is 1"},
        {ModuleKind::SsrSwitches, "PA0..PA3: L1..L4 on while the bit is 0"},
        {ModuleKind::Relay, "PA4: energised while 1"},
        {ModuleKind::Dac, "PA0..PA7: output 5.00 V x code / 255"},
        {ModuleKind::SevenSegment, "PA0..PA6: segments a..g, PA7: dp; PB: digit 0..3"},
        {ModuleKind::DotMatrix,
         "PA5 data, PA1 shift clock, PA2 latch, PA0 /enable, PA6 row reset, PA7 row clock"},
        {ModuleKind::Lcd, "PA0 RS, PA2 E, PA4..PA7 D4..D7"},
        {ModuleKind::DipSwitches, "PC4..PC7: switch 1..4, ON reads 1"},
        {ModuleKind::DcInputs, "PC4..PC7: input 1..4, a voltage reads 1"},
        {ModuleKind::Keypad, "PC0..PC2: columns driven low, PC4..PC7: rows"},
        {ModuleKind::Adc, "PC3 /CS, PC2 CLK, PC0 DI, PC4 DO"},
        {ModuleKind::OnOffMotor, "PA0 left, PA1 right"},
        {ModuleKind::SpeedMotor, "PA0 left, PA1 right, PB: speed code / 255"},
        {ModuleKind::Stepper, "PA0..PA3: coil phases A..D, 7.5 degrees a full step, 3.75 a half step"},
        {ModuleKind::Speaker, "PA5: the cone follows the level"},
    };
    // The table must list every kind, so a new kind fails here until its wiring text is added.
    ASSERT_EQ(std::size(cases), board::AllModules().size());
    for (const auto& c : cases) EXPECT_EQ(board::WiringText(c.kind), c.text) << board::ModuleName(c.kind);
}

// Every kind has a type of its own, which builds a module and, but for the speed motor (whose line
// the on/off motor's prints), gives state lines.
TEST(ModuleTypes, EveryKindHasItsOwnType) {
    // A log that starts at time zero, handed to each type's `make`.
    board::WarningLog log(board::Time{});
    for (const ModuleKind kind : board::AllModules()) {
        const board::ModuleType& type = board::TypeOf(kind);
        EXPECT_EQ(type.kind, kind) << board::ModuleName(kind);
        EXPECT_TRUE(type.make(log)) << board::ModuleName(kind);
        // Only the speed motor's type has no state printer.
        EXPECT_EQ(type.state == nullptr, kind == ModuleKind::SpeedMotor) << board::ModuleName(kind);
    }
}

}  // namespace
