// The view's plain parts: the LCD font, how multiplexed lamps glow, which key holds count, the
// motor's drawn shaft, the stepper's unit of rate and the tone without an audio device.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "board/view/inputwidgets.h"
#include "board/view/lcdfont.h"
#include "board/view/modulewidgets.h"
#include "board/view/tone.h"
#include "common/chips/hd44780rom.h"

#ifdef VANTIX_HAVE_MULTIMEDIA
#include <QAudioDevice>
#endif

namespace {

using board::view::Glyph;
using board::view::LcdGlyph;
using board::view::PlaceholderGlyph;

bool Blank(const Glyph& g) {
    for (const auto row : g)
        if (row) return false;
    return true;
}

TEST(LcdFont, EveryCharacterOfTheRomTableHasItsOwnGlyph) {
    // 0x21..0x7F: ASCII with the yen sign at 0x5C and the two arrows at the end.
    std::map<Glyph, int> seen;
    for (int code = 0x21; code <= 0x7F; ++code) {
        const Glyph& g = LcdGlyph(static_cast<std::uint8_t>(code));
        EXPECT_FALSE(Blank(g)) << std::hex << code;
        EXPECT_NE(g, PlaceholderGlyph()) << std::hex << code;
        EXPECT_EQ(g[7], 0) << "the cursor's row stays free, code " << std::hex << code;
        const auto [it, fresh] = seen.emplace(g, code);
        EXPECT_TRUE(fresh) << std::hex << code << " looks like " << it->second;
    }
    EXPECT_TRUE(Blank(LcdGlyph(' ')));
}

TEST(LcdFont, GlyphsAtKnownPlaces) {
    // A: a round top and a bar in the fifth row.
    EXPECT_EQ(LcdGlyph('A'), (Glyph{0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x00}));
    // The yen sign has the Y's arms and two bars; the arrows point their own way.
    EXPECT_EQ(LcdGlyph(0x5C)[0], 0x11);
    EXPECT_EQ(LcdGlyph(0x7E)[3], 0x1F);
    EXPECT_EQ(LcdGlyph(0x7E)[2], 0x02);  // the head on the right
    EXPECT_EQ(LcdGlyph(0x7F)[2], 0x08);  // the head on the left
}

TEST(LcdFont, CodesWithoutAGlyph) {
    // CGRAM codes and katakana we do not draw show the box; the ROM's empty ranges show nothing.
    for (const int code : {0x00, 0x07, 0x08, 0x0F, 0xB1, 0xF0})
        EXPECT_EQ(LcdGlyph(code), PlaceholderGlyph()) << code;
    for (const int code : {0x10, 0x1F, 0x80, 0x9F, 0xA0}) EXPECT_TRUE(Blank(LcdGlyph(code))) << code;
    // Symbols among the katakana that we do draw.
    EXPECT_NE(LcdGlyph(0xDF), PlaceholderGlyph());
    EXPECT_FALSE(Blank(LcdGlyph(0xDF)));
}

TEST(Glow, LevelRelativeToTheBrightestLampToGlow) {
    using board::view::GlowLevel;
    using board::view::kGlowLevels;
    EXPECT_EQ(GlowLevel(0.0f), 0);
    EXPECT_EQ(GlowLevel(1.0f), kGlowLevels);  // the scan's own lamps glow fully
    EXPECT_EQ(GlowLevel(1.2f), kGlowLevels);
    EXPECT_EQ(GlowLevel(0.001f), 1);  // on at all: not quite dark
    const int lit = GlowLevel(board::kLitShare);
    EXPECT_GT(lit, kGlowLevels / 3);
    EXPECT_LT(lit, kGlowLevels / 2);
    const int ghost = GlowLevel(1.0f / 12);  // one write cycle of a digit's twelve
    EXPECT_GT(ghost, 0);
    EXPECT_LT(ghost, kGlowLevels / 8);
}

TEST(Glow, ASteadyScanDoesNotFlicker) {
    using board::view::SettleGlow;
    std::uint8_t shown = 0;
    EXPECT_TRUE(SettleGlow(shown, 1));  // lighting up always shows
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(SettleGlow(shown, 2));  // a step of jitter does not
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(SettleGlow(shown, 20));
    EXPECT_FALSE(SettleGlow(shown, 19));
    EXPECT_FALSE(SettleGlow(shown, 21));
    EXPECT_TRUE(SettleGlow(shown, 22));
    EXPECT_TRUE(SettleGlow(shown, 0));  // going dark always shows
    EXPECT_EQ(shown, 0);
}

TEST(KeyHolds, AKeyIsDownWhileAnySourceHoldsIt) {
    using board::view::KeyHolds;
    KeyHolds holds;
    EXPECT_TRUE(holds.press(KeyHolds::Mouse, 4));
    EXPECT_FALSE(holds.press(KeyHolds::Keyboard, 4));  // already down
    EXPECT_FALSE(holds.release(KeyHolds::Mouse, 4));   // the keyboard still holds it
    EXPECT_TRUE(holds.down(4));
    EXPECT_TRUE(holds.release(KeyHolds::Keyboard, 4));
    EXPECT_FALSE(holds.down(4));
    EXPECT_FALSE(holds.release(KeyHolds::Keyboard, 4));  // a release without a press changes nothing

    holds.press(KeyHolds::Keyboard, 0);
    holds.press(KeyHolds::Keyboard, 11);
    holds.press(KeyHolds::Mouse, 11);
    const auto up = holds.releaseAll(KeyHolds::Keyboard);
    EXPECT_TRUE(up[0]);
    EXPECT_FALSE(up[11]);  // the mouse still holds it
    EXPECT_TRUE(holds.down(11));
}

TEST(KeypadLayout, PositionsByRowAndColumn) {
    EXPECT_EQ(board::view::KeypadPosition('1'), 0);
    EXPECT_EQ(board::view::KeypadPosition('6'), 5);
    EXPECT_EQ(board::view::KeypadPosition('A'), 9);
    EXPECT_EQ(board::view::KeypadPosition('0'), 10);
    EXPECT_EQ(board::view::KeypadPosition('B'), 11);
    EXPECT_EQ(board::view::KeypadPosition('C'), std::nullopt);
}

TEST(MotorWidget, ShaftTurnsWithSpeedOverBoardTime) {
    using namespace std::chrono_literals;
    using board::view::MotorWidget;
    MotorWidget motor;
    const double perSecond = MotorWidget::kTurnsPerSecondAtFullSpeed * 360.0;
    motor.setMotor({+1, 1.0}, 1s);
    EXPECT_DOUBLE_EQ(motor.shaftAngle(), 0.0);  // the first snapshot only starts the clock
    motor.setMotor({+1, 1.0}, 1100ms);
    EXPECT_NEAR(motor.shaftAngle(), perSecond * 0.1, 1e-9);
    motor.setMotor({-1, -0.5}, 1200ms);  // back by half as much
    EXPECT_NEAR(motor.shaftAngle(), perSecond * 0.05, 1e-9);
    motor.setMotor({0, 0.0}, 5s);
    EXPECT_NEAR(motor.shaftAngle(), perSecond * 0.05, 1e-9);
    // A long gap between snapshots (the window was hidden) does not spin it by that much.
    motor.setMotor({+1, 1.0}, 65s);
    EXPECT_NEAR(motor.shaftAngle(), std::fmod(perSecond * (0.05 + 0.5), 360.0), 1e-9);
}

TEST(Stepper, RateIsInHalfStepsWhileTheMotorHalfSteps) {
    board::view::StepperWidget w;
    board::StepperView s;
    s.phases = 0x01;
    s.stepRateHz = 40;
    s.position = 3;
    s.steps = 3;
    s.halfSteps = true;
    w.setStepper(s);
    EXPECT_TRUE(w.text().endsWith(QStringLiteral("40.0 half steps/s"))) << w.text().toStdString();
    s.halfSteps = false;  // only the drive mode changed: the label follows it
    w.setStepper(s);
    EXPECT_TRUE(w.text().endsWith(QStringLiteral("40.0 steps/s"))) << w.text().toStdString();
}

TEST(Tone, WithoutAnOutputDeviceStaysSilentAndQuiet) {
#ifdef VANTIX_HAVE_MULTIMEDIA
    board::view::Tone tone{QAudioDevice()};
#else
    board::view::Tone tone;
#endif
    EXPECT_FALSE(tone.available());
    tone.setFrequency(440.0);
    EXPECT_FALSE(tone.playing());
    tone.setFrequency(0.0);
    EXPECT_FALSE(tone.playing());
}

}  // namespace

namespace {

// Every character the library writes to the LCD beyond ASCII has a glyph of its own in the
// board's font, and ASCII's printable codes all have one.
TEST(LcdFont, DrawsEveryCodeTheRomTableGives) {
    for (const board::RomCharacter& entry : board::RomCharactersBeyondAscii())
        EXPECT_NE(board::view::LcdGlyph(entry.code), board::view::PlaceholderGlyph())
            << "code 0x" << std::hex << int(entry.code) << " for U+" << std::uint32_t(entry.character);
    for (char32_t c = 0x20; c <= 0x7D; ++c) {
        const auto code = board::RomCode(c);
        if (c == U'\\') {
            EXPECT_FALSE(code);
            continue;
        }
        ASSERT_TRUE(code) << std::uint32_t(c);
        EXPECT_NE(board::view::LcdGlyph(*code), board::view::PlaceholderGlyph()) << std::uint32_t(c);
    }
    EXPECT_FALSE(board::RomCode(U'~'));
    EXPECT_FALSE(board::RomCode(U'\u00C4'));
}

}  // namespace
