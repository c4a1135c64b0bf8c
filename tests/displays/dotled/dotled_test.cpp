/*
 * Checks the dot-matrix LED form against the port traffic the DemoTest fixture records: the
 * start-up writes, one timer scan, the column shift routines, the Start and Stop buttons and the
 * port a scan goes to. The tests treat traffic() as returning the writes made since its previous
 * call. The helpers build the expected "write A" lines. Each column bit is three writes that raise
 * and lower bit 0x02, with data on bit 0x20. A three-write latch pulse on bit 0x04 follows each
 * shifted word.
 */
#include "displays/dotled/dotled.h"

#include <gtest/gtest.h>

#include <QRadioButton>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"

namespace {

using displays::dotled::TFormDotled;
using Trace = std::vector<std::string>;

// Port-A writes, one "write A 0x.." line for each value.
Trace WritesA(std::initializer_list<const char*> values) {
    Trace t;
    for (const char* v : values) t.push_back(std::string("write A ") + v);
    return t;
}

void Append(Trace& to, const Trace& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Column bits, as they leave: "1" is data high (0x20, 0x22, 0x20), "0" data low (0x00, 0x02, 0x00).
Trace ShiftedBits(const std::string& bits) {
    // Bits go out in string order, three writes each, so a 16-character string gives 48 lines.
    Trace t;
    for (char b : bits)
        Append(t, b == '1' ? WritesA({"0x20", "0x22", "0x20"}) : WritesA({"0x00", "0x02", "0x00"}));
    return t;
}

// Appended once after each complete shifted word: after the 16 bits of a scan row, and after both
// bytes of ShiftColumnWord.
const Trace kLatch = WritesA({"0x04", "0x00", "0x00"});

class DotledDemo : public testsupport::DemoTest<TFormDotled> {};

TEST_F(DotledDemo, StartupIsTheModeWordAndFourPortAWrites) {
    EXPECT_EQ(startup,
              (Trace{"write control 0x80", "write A 0x00", "write A 0x01", "write A 0x05", "write A 0x05"}));
    EXPECT_EQ(boardlink::DelayTime, 1);
    EXPECT_EQ(form->Timer1()->interval(), 10);
}

// The count is 2 for the row reset plus 7 rows of (48 + 3 + 2 + 48 + 3) = 104 writes, which gives
// 730.
TEST_F(DotledDemo, OneScanIs730Writes) {
    Trace expected = WritesA({"0x40", "0x00"});  // row reset; clears bits 0 and 2 left by the start-up
    for (int row = 0; row < 7; ++row) {
        // In each row, an all-ones word is shifted and latched, the row clock pulses bit 0x80, and
        // then an all-zeros word is shifted and latched.
        Append(expected, ShiftedBits("1111111111111111"));
        Append(expected, kLatch);
        Append(expected, WritesA({"0x80", "0x00"}));  // row clock
        Append(expected, ShiftedBits("0000000000000000"));
        Append(expected, kLatch);
    }
    ASSERT_EQ(expected.size(), 730u);
    form->Timer1Timer();
    EXPECT_EQ(traffic(), expected);
}

// 0x1234 sends its low byte 0x34 first, as 00110100 with the most significant bit first, then
// 0x12, with a single latch after both bytes. ShiftColumnByte on its own adds no latch.
TEST_F(DotledDemo, ColumnWordLeavesLowByteFirstMostSignificantBitFirst) {
    displays::dotled::ShiftColumnWord(0x1234);
    Trace expected = ShiftedBits("00110100");   // 0x34
    Append(expected, ShiftedBits("00010010"));  // 0x12
    Append(expected, kLatch);
    EXPECT_EQ(traffic(), expected);

    displays::dotled::ShiftColumnByte(0x81);
    EXPECT_EQ(traffic(), ShiftedBits("10000001"));
}

TEST_F(DotledDemo, StartAndStopOnlyDriveTheTimer) {
    click("ButtonStart");
    EXPECT_TRUE(form->Timer1()->isActive());
    const int id = form->Timer1()->timerId();
    click("ButtonStart");
    // An unchanged timerId shows that the second Start left the running timer alone.
    EXPECT_EQ(form->Timer1()->timerId(), id) << "a running interval is not restarted";
    click("ButtonStop");
    EXPECT_FALSE(form->Timer1()->isActive());
    click("ButtonStop");
    EXPECT_FALSE(form->Timer1()->isActive());
    EXPECT_TRUE(traffic().empty());
}

// port.lines holds the raw port output, so its first line shows the address of the checked radio
// button's port, 0x378.
TEST_F(DotledDemo, FirstScanGoesToLpt1) {
    EXPECT_TRUE(child<QRadioButton>("RadioButtonLpt1")->isChecked());
    displays::dotled::ScanMatrix();
    ASSERT_FALSE(port.lines.empty());
    EXPECT_EQ(port.lines.front(), "out 0x378 0x0c");
}

}  // namespace
