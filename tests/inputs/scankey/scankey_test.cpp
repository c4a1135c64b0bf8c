/*
 * Checks the keypad window, which scans 4 rows by 3 columns from a 10 ms timer. FakeKeypad stands
 * in for the module on the fixture's port: it latches the last byte written to port C and builds
 * each port C read from that latch and the keys in `down`. With no wait pending, a tick drives the
 * columns one at a time. A key counts only when two scans in a row find the same key. All three
 * columns are then driven, and later ticks each make a single read until every row reads high
 * again.
 */
#include "inputs/scankey/scankey.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <set>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"

namespace {

using inputs::scankey::TFormScankey;
using Trace = std::vector<std::string>;

// The keypad module: columns on port C bits 0-2, rows on bits 4-7 with pull-ups. A row reads 0
// while a key of that row is down and the key's column is driven low.
class FakeKeypad {
public:
    explicit FakeKeypad(testsupport::PpiPort& port) {
        // Only port C writes are latched. A read depends on which column bits the window last
        // drove low, so the fake needs that write to answer.
        port.onWrite = [this](unsigned reg, std::uint8_t value) {
            if (reg == boardlink::PortC) latch_ = value;
        };
        port.onRegisterRead = [this](unsigned reg) -> std::uint8_t {
            return reg == boardlink::PortC ? readPortC() : 0xFF;
        };
    }

    std::set<char> down;
    // When set, the keys down become `later` after this many more reads of port C.
    std::optional<int> readsUntilChange;
    std::set<char> later;

    std::uint8_t portC() const { return latch_; }

private:
    // Rows top to bottom, columns left to right.
    static constexpr const char* kLayout[4] = {"123", "456", "789", "A0B"};

    // Worked example: with latch 0xF5 only column 1 (bit 1) is low, and key '5' sits at row 1,
    // column 1, so bit 5 is cleared. That gives rows 0xD0, which with the latch's low nibble 5
    // makes 0xD5. With 0xF8 all three columns are low, so any key down clears its row.
    std::uint8_t readPortC() {
        std::uint8_t rows = 0xF0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                if (!(latch_ & (1u << c)) && down.count(kLayout[r][c])) rows &= ~(0x10u << r);
        // The value for this read is already computed, so the change shows from the next read on.
        // Once the count has reached zero, later reads take it below zero, and `down` is not
        // replaced again.
        if (readsUntilChange && --*readsUntilChange == 0) down = later;
        // The low nibble echoes the latch, so with no key down a read after writing 0xf6 returns
        // 0xf6.
        return static_cast<std::uint8_t>((latch_ & 0x0F) | rows);
    }

    std::uint8_t latch_ = 0;
};

class ScankeyDemo : public testsupport::DemoTest<TFormScankey> {
protected:
    std::string shown() const { return child<QLineEdit>("EditScankey")->text().toStdString(); }
    void clearShown() { child<QLineEdit>("EditScankey")->clear(); }
    // One tick, and its register-level traffic.
    Trace tick() {
        form->Timer1Timer();
        return traffic();
    }

    // Hooks both port handlers when the fixture is constructed.
    FakeKeypad keypad{port};
};

TEST_F(ScankeyDemo, StartsWithAnEmptyBoxAndTheTimerAtTenMs) {
    EXPECT_EQ(boardlink::DelayTime, 1);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(form->Timer1()->interval(), 10);
}

TEST_F(ScankeyDemo, TickWithoutAKeyDrivesEachColumnOnce) {
    // Each write clears one of bits 0 to 2 in turn, and with no key down every read echoes the
    // write.
    EXPECT_EQ(tick(), (Trace{"write C 0xf6", "read C 0xf6", "write C 0xf5", "read C 0xf5", "write C 0xf3",
                             "read C 0xf3"}));
    EXPECT_EQ(shown(), "");
}

TEST_F(ScankeyDemo, KeyFiveIsScannedTwiceThenAllColumnsDriven) {
    keypad.down = {'5'};
    // '5' is in column 1, so each scan stops after column 1's read without driving column 2.
    // Writing 0xf8 then drives every column, and the read 0xd8 shows row 1 still low, so the
    // release wait has begun.
    EXPECT_EQ(tick(), (Trace{
                          "write C 0xf6", "read C 0xf6", "write C 0xf5", "read C 0xd5",  // first scan
                          "write C 0xf6", "read C 0xf6", "write C 0xf5", "read C 0xd5",  // second scan
                          "write C 0xf8", "read C 0xd8",                                 // release wait
                      }));
    EXPECT_EQ(shown(), "5");
}

TEST_F(ScankeyDemo, FirstKeyInScanOrderIsTaken) {
    const struct {
        const char* down;
        const char* taken;
    } cases[] = {
        {"1", "1"},  {"2", "2"},  {"3", "3"},  {"4", "4"},   {"5", "5"},   {"6", "6"},
        {"7", "7"},  {"8", "8"},  {"9", "9"},  {"A", "A"},   {"0", "0"},   {"B", "B"},
        {"42", "4"}, {"17", "1"}, {"B0", "0"}, {"963", "3"}, {"A0B", "A"}, {"B8", "8"},
    };
    for (const auto& c : cases) {
        keypad.down = std::set<char>(c.down, c.down + std::strlen(c.down));
        clearShown();
        tick();
        EXPECT_EQ(shown(), c.taken) << "keys down: " << c.down;
        keypad.down.clear();
        tick();  // the release wait ends
    }
}

TEST_F(ScankeyDemo, KeySeenByOneScanOnlyIsNotTaken) {
    keypad.down = {'5'};
    keypad.readsUntilChange = 2;  // let go after the first scan
    // The first two reads belong to the first scan. After the second read `down` becomes the empty
    // `later`, so the second scan finds nothing and drives all three columns, leaving 0xF3
    // latched.
    EXPECT_EQ(tick(), (Trace{"write C 0xf6", "read C 0xf6", "write C 0xf5", "read C 0xd5", "write C 0xf6",
                             "read C 0xf6", "write C 0xf5", "read C 0xf5", "write C 0xf3", "read C 0xf3"}));
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(keypad.portC(), 0xF3);

    // 5 let go and 8 pressed between the scans: the scans disagree, no release wait follows.
    keypad.down = {'5'};
    keypad.readsUntilChange = 2;
    keypad.later = {'8'};
    // The second scan meets '8' (row 2) in column 1 and reads 0xB5. It stops there, so port C
    // keeps 0xF5.
    const Trace trace = tick();
    EXPECT_EQ(trace.back(), "read C 0xb5");
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "write C 0xf8"), 0);
    EXPECT_EQ(keypad.portC(), 0xF5);
}

TEST_F(ScankeyDemo, HeldKeyIsTakenOnceWhileTheWindowStaysResponsive) {
    click("ButtonStart");
    keypad.down = {'5'};
    tick();
    EXPECT_EQ(shown(), "5");
    clearShown();
    // After the key is taken, every tick makes one read of 0xd8 and returns, rather than looping
    // inside one tick until release.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(tick(), (Trace{"read C 0xd8"})) << "tick " << i;
    EXPECT_EQ(shown(), "");

    // The ticks return between reads, so the buttons are served while the key stays down.
    click("ButtonStop");
    EXPECT_FALSE(form->Timer1()->isActive());
    click("ButtonStart");
    EXPECT_TRUE(form->Timer1()->isActive());
    EXPECT_EQ(tick(), (Trace{"read C 0xd8"})) << "still waiting after Stop and Start";

    keypad.down.clear();
    EXPECT_EQ(tick(), (Trace{"read C 0xf8"})) << "the wait ends without a scan";
    // Six lines are three write-read pairs: a full scan that finds nothing.
    EXPECT_EQ(tick().size(), 6u) << "scanning again";
    EXPECT_EQ(shown(), "");
}

TEST_F(ScankeyDemo, NextKeyWaitsUntilEveryRowReadsHigh) {
    keypad.down = {'5'};
    tick();
    keypad.down = {'8'};  // 5 let go while 8 is already down
    // '8' sits in column 1, and all columns are still driven, so row 2 reads low (0xb8) and the
    // wait goes on. The key is only taken after a read of 0xf8 ends the wait and a later tick
    // scans it.
    EXPECT_EQ(tick(), (Trace{"read C 0xb8"}));
    EXPECT_EQ(tick(), (Trace{"read C 0xb8"}));
    EXPECT_EQ(shown(), "5");
    keypad.down.clear();
    EXPECT_EQ(tick(), (Trace{"read C 0xf8"}));
    keypad.down = {'8'};
    tick();
    EXPECT_EQ(shown(), "8");
}

TEST_F(ScankeyDemo, PressReleasePressIsTakenTwice) {
    int taken = 0;
    for (int press = 0; press < 2; ++press) {
        keypad.down = {'5'};
        for (int i = 0; i < 3; ++i) {
            const Trace trace = tick();
            // Each "write C 0xf8" marks one taken key, since all columns are driven only after two
            // scans agree.
            taken += static_cast<int>(std::count(trace.begin(), trace.end(), "write C 0xf8"));
        }
        keypad.down.clear();
        // The first tick after release ends the wait with 0xf8, and the second scans an empty
        // keypad.
        tick();
        tick();
    }
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(shown(), "5");
}

TEST_F(ScankeyDemo, StopKeepsTheCharacterAndStartResumes) {
    click("ButtonStart");
    keypad.down = {'9'};
    tick();
    keypad.down.clear();
    click("ButtonStop");
    EXPECT_FALSE(form->Timer1()->isActive());
    EXPECT_EQ(shown(), "9");
    // A second Stop while stopped has no effect, and Start then resumes the release wait left over
    // from '9'.
    click("ButtonStop");
    click("ButtonStart");
    EXPECT_TRUE(form->Timer1()->isActive());
    EXPECT_EQ(tick(), (Trace{"read C 0xf8"}));
    keypad.down = {'A'};
    tick();
    EXPECT_EQ(shown(), "A");
}

TEST_F(ScankeyDemo, DelayTakesEffectAtTheNextTick) {
    form->DelayField()->setShownText("07");
    EXPECT_EQ(boardlink::DelayTime, 7);
    EXPECT_TRUE(traffic().empty());
    form->Timer1Timer();
    // Six sleeps of 7, as many as the register accesses of an idle scan.
    EXPECT_EQ(std::count(port.lines.begin(), port.lines.end(), "sleep 7"), 6);
}

}  // namespace
