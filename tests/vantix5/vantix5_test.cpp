// The vantix5 library over the in-process board: its operations and module helpers reach the
// modules as the board's wiring says, and setting a board up fails with Error, never a bus operation.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <vantix5/vantix5.h>
#include "tests/board/model/boardfixture.h"
#include "tests/support/privatedir.h"
#include "vantix5/state.h"

namespace {

// Puts a vantix5 Board on the port that BoardTest already installed, so the library's calls reach
// the in-process board and its modules.
class Vantix5Board : public boardtest::BoardTest {
protected:
    // AttachToCurrentPort claims the process's single bus, so no other Board opens in these tests
    // while vboard is open.
    Vantix5Board() : vboard(vantix5::AttachToCurrentPort(Options())) {}
    // A zero delay keeps bus cycles from sleeping, and every other option keeps its default.
    static vantix5::Options Options() {
        vantix5::Options options;
        options.delayMs = 0;
        return options;
    }
    vantix5::Board vboard;
};

TEST_F(Vantix5Board, LedPatternLightsItsLeds) {
    plug(board::ModuleKind::Led);
    vboard.mode(vantix5::kModeAllOutputs);
    // 0x08 sets only bit 3, so exactly one LED must light, and port A must read back the same
    // byte.
    vantix5::Leds(vboard, 0x08);
    EXPECT_EQ(snap().leds, 0x08);
    EXPECT_EQ(vboard.read(vantix5::Port::A), 0x08);  // an output port reads back its latch
}

// Text goes through the controller's character ROM: each character as the code that shows it,
// '?' where the ROM has none (its 0x5C is the yen sign, its 0x7E an arrow).
TEST_F(Vantix5Board, LcdShowsTheTextOnItsLine) {
    plug(board::ModuleKind::Lcd);
    vboard.mode(vantix5::kModeAllOutputs);
    vantix5::LcdInit(vboard);
    // Each case pairs UTF-8 text with the controller codes the line must hold. The literals are
    // split so that a hex escape such as \xE2 cannot swallow the letter "e" after it.
    const struct {
        const char* text;  // UTF-8
        std::string codes;
    } cases[] = {
        {"Ada", "Ada"},
        {"Gr\u00FC\u00DFe",
         "Gr\xF5\xE2"
         "e"},
        {"\u00E4\u00F6\u00FC \u00F1 \u00B0C",
         "\xE1\xEF\xF5 \xEE \xDF"
         "C"},
        {"\u00B5s \u03C0 \u03A3 \u03A9", "\xE4s \xF7 \xF6 \xF4"},
        {"\u00C4 \u20AC \\ ~ \u00A5", "? ? ? ? \x5C"},
    };
    for (const auto& c : cases) {
        vantix5::LcdText(vboard, 2, c.text);
        EXPECT_EQ(snap().lcd.lines[1].substr(0, c.codes.size()), c.codes) << c.text;
    }
    vantix5::LcdText(vboard, 1, "Ada");
    EXPECT_TRUE(snap().lcd.displayOn);
    EXPECT_EQ(snap().lcd.lines[0].substr(0, 4), "Ada ");
}

TEST_F(Vantix5Board, AdcReadsEachChannelMostSignificantBitFirst) {
    plug(board::ModuleKind::Adc);
    board.setKnob(0, 5.0, port.now());
    board.setKnob(1, 1.0, port.now());  // 51 = 0b00110011: a reversed bit order would read 204
    vboard.mode(vantix5::kModeUpperCInput);
    // At 5.0 V the channel reads its full 255, and 1.0 V reads 255 / 5 = 51. AdcVolts maps 255
    // back to 5.0.
    EXPECT_EQ(vantix5::AdcRead(vboard, 0), 255);
    EXPECT_EQ(vantix5::AdcRead(vboard, 1), 51);
    EXPECT_DOUBLE_EQ(vantix5::AdcVolts(255), 5.0);
}

TEST_F(Vantix5Board, KeypadGivesTheCharacterOfTheKeyDown) {
    plug(board::ModuleKind::Keypad);
    vboard.mode(vantix5::kModeUpperCInput);
    // With no key down the scan answers 0 rather than a character.
    EXPECT_EQ(vantix5::KeypadScan(vboard), 0);
    // Each key is pressed, scanned and released in turn, so only one key is down at any scan.
    // ASSERT stops the test if the board does not know a key.
    for (const char key : std::string("1590AB")) {
        ASSERT_TRUE(board.setKey(key, true, port.now()));
        EXPECT_EQ(vantix5::KeypadScan(vboard), key);
        board.setKey(key, false, port.now());
    }
}

TEST_F(Vantix5Board, SegmentScanShowsEachCodeAtItsPosition) {
    plug(board::ModuleKind::SevenSegment);
    vboard.mode(vantix5::kModeAllOutputs);
    const std::array<std::uint8_t, 4> codes = {vantix5::SegmentCode(1), vantix5::SegmentCode(2),
                                               vantix5::SegmentCode(8), 0x00};
    // Scan after scan for longer than the eye's half second (every access takes its microsecond).
    while (port.now() < std::chrono::milliseconds(600)) vantix5::SegmentScan(vboard, codes);
    // Segment n of a position must be lit exactly when bit n of its code is set. Position 3's code
    // is 0x00, so all its segments must be dark.
    const board::Snapshot s = snap();
    for (int position = 0; position < 4; ++position)
        for (int segment = 0; segment < 7; ++segment)
            EXPECT_EQ(s.segments[position][segment].lit, ((codes[position] >> segment) & 1) != 0)
                << "position " << position << " segment " << segment;
}

TEST_F(Vantix5Board, StepperRunTurnsByItsSteps) {
    plug(board::ModuleKind::Stepper);
    vboard.mode(vantix5::kModeAllOutputs);
    vantix5::StepperRun(vboard, vantix5::StepMode::Full, 2, 0);
    EXPECT_EQ(snap().stepper.steps, 8);
    // The phases left on the motor must be the last entry of the full-step sequence.
    EXPECT_EQ(snap().stepper.phases, vantix5::StepperSequence(vantix5::StepMode::Full).back());
    EXPECT_EQ(vantix5::StepperSequence(vantix5::StepMode::Half).size(), 8u);
}

TEST_F(Vantix5Board, ArgumentsOutOfRangeThrowAndSendNothing) {
    // Every call below must be refused before any bus access: the port's clock moves with each
    // access, so it must still read this value at the end.
    const board::Time before = port.now();
    // 10 and -1 lie just outside the values SegmentCode accepts; the other tests use 1, 2, 4 and
    // 8.
    EXPECT_THROW(vantix5::SegmentCode(10), vantix5::ArgumentError);
    EXPECT_THROW(vantix5::SegmentCode(-1), vantix5::ArgumentError);
    EXPECT_THROW(vantix5::LcdText(vboard, 3, "x"), vantix5::ArgumentError);
    EXPECT_THROW(vantix5::AdcRead(vboard, 2), vantix5::ArgumentError);
    EXPECT_THROW(vantix5::AdcRead(vboard, -1), vantix5::ArgumentError);
    EXPECT_THROW(vantix5::StepperRun(vboard, vantix5::StepMode::Wave, -1), vantix5::ArgumentError);
    EXPECT_THROW(vboard.useLpt(3), vantix5::ArgumentError);
    EXPECT_EQ(port.now(), before);
}

// A closed board's operations throw, as a closed file's do, and reach nothing.
TEST_F(Vantix5Board, OnlyOneBoardIsOpenAtATimeAndAClosedOneThrows) {
    vantix5::Options none;
    none.backend = "none";
    // vboard still holds the bus, so SetUpBus finds a board open and throws the plain Error before
    // anything is opened.
    EXPECT_THROW(vantix5::Board{none}, vantix5::Error);
    vboard.close();
    const board::Time before = port.now();
    // After close, BusUse finds the board closed and throws ArgumentError before any cycle. sleep
    // does the same, because it takes the bus to flush first.
    EXPECT_THROW(vboard.write(vantix5::Port::A, 0x55), vantix5::ArgumentError);
    EXPECT_THROW(vboard.read(vantix5::Port::A), vantix5::ArgumentError);
    EXPECT_THROW(vantix5::StepperRun(vboard, vantix5::StepMode::Full, 1), vantix5::ArgumentError);
    EXPECT_THROW(vboard.sleep(1), vantix5::ArgumentError);
    vboard.close();  // again: nothing happens
    EXPECT_EQ(port.now(), before);
    // close released the bus through ReleaseBus, so a new board with no backend may claim it.
    vantix5::Board another(none);  // the bus is free again
    EXPECT_TRUE(another.isOpen());
}

TEST(Vantix5Open, BadOptionsThrowBeforeAnythingOpens) {
    struct Case {
        const char* what;
        vantix5::Options options;
    };
    // cases[0] is built by aggregate initialization; each of the others starts from default
    // Options and changes one field.
    std::vector<Case> cases(4);
    cases[0] = {"unknown backend", {}};
    cases[0].options.backend = "serial";
    cases[1].what = "lpt 3";
    cases[1].options.lpt = 3;
    cases[2].what = "delay 256";
    cases[2].options.delayMs = 256;
    cases[3].what = "delay -1";
    cases[3].options.delayMs = -1;
    // CheckOptions throws for all four before SetUpBus claims the bus, so none of them leaves a
    // board open.
    for (const Case& c : cases) EXPECT_THROW(vantix5::Board{c.options}, vantix5::ArgumentError) << c.what;
    vantix5::Options unwritable;
    unwritable.backend = "none";
    unwritable.trace = "/nonexistent-folder/trace.log";
    // The ArgumentError handler comes before the Error one so that a range error counts as a
    // failure instead of reaching the message check.
    try {
        vantix5::Board board(unwritable);
        ADD_FAILURE() << "a trace that cannot be written opened";
    } catch (const vantix5::ArgumentError&) {
        ADD_FAILURE() << "a trace that cannot be written is no argument out of range";
    } catch (const vantix5::Error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/trace.log"), std::string::npos) << e.what();
    }
}

TEST(Vantix5Open, TraceHoldsTheCyclesOnTheLptChosen) {
    testsupport::PrivateDir dir;
    const std::string trace = dir.path + "/t.log";
    {
        vantix5::Options options;
        options.backend = "none";
        options.trace = trace;
        options.lpt = 2;
        options.delayMs = 0;
        vantix5::Board board(options);
        EXPECT_EQ(board.lpt(), 2);
        board.write(vantix5::Port::B, 0x5A);
    }
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    // The write cycle of port B on LPT2: register 1 with both strobes idle, then the high nibble.
    EXPECT_NE(text.str().find("out 0x278 0x0d"), std::string::npos) << text.str();
    // 0x5d keeps the register and strobe bits of 0x0d and carries 0x5A's high nibble, 5, in bits
    // 4-7.
    EXPECT_NE(text.str().find("out 0x278 0x5d"), std::string::npos) << text.str();
}

TEST(Vantix5Open, VcdTraceComesWithItsGtkwaveView) {
    testsupport::PrivateDir dir;
    {
        vantix5::Options options;
        options.backend = "none";
        options.trace = dir.path + "/leds.vcd";
        options.delayMs = 0;
        vantix5::Board board(options);
        board.mode(vantix5::kModeAllOutputs);
        vantix5::Leds(board, 0x08);
    }
    std::ifstream vcd(dir.path + "/leds.vcd");
    std::stringstream text;
    text << vcd.rdbuf();
    EXPECT_NE(text.str().find("$enddefinitions"), std::string::npos);
    // pa3 is the line for bit 3 of port A, the one bit that 0x08 sets.
    EXPECT_NE(text.str().find("pa3"), std::string::npos);
    EXPECT_TRUE(std::ifstream(dir.path + "/leds.gtkw").good());
}

}  // namespace

namespace {

// A virtual board that is not there is an Error saying what to do, unless the program asks to run
// on without it.
TEST(Vantix5Open, NoBoardIsAnErrorUnlessAskedToRunOn) {
    testsupport::PrivateDir runtime;
    // The old value is saved so it can be put back at the end; an unset or empty value is restored
    // by unsetting the variable.
    const std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    ::setenv("VANTIX_BOARD_AUTOSTART", "0", 1);
    vantix5::Options options;
    options.backend = "virtual";
    // On LPT1 with runWithoutBoard false, the constructor asks the backend whether a board answers
    // and throws that message as Error.
    try {
        vantix5::Board board(options);
        ADD_FAILURE() << "a board was opened where none runs";
    } catch (const vantix5::Error& error) {
        EXPECT_NE(std::string(error.what()).find("no virtual board runs on LPT1 (0x378)"), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("VANTIX_BOARD_AUTOSTART=0"), std::string::npos)
            << error.what();
    }
    // runWithoutBoard skips that check, so the same options now open a board.
    options.runWithoutBoard = true;
    {
        vantix5::Board board(options);
        EXPECT_TRUE(board.isOpen());
    }
    if (saved.empty())
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

}  // namespace
