/*
 * Holds one WindowDesign row per program window, each returned by its own Design<Form>()
 * specialization and read by the typed tests in everywindow_test.cpp. A row gives the controls to
 * compare, the tab chain, the start-up mode word and timer state, and two actions. prepare runs on
 * LPT1 with its traffic ignored; poke then runs after LPT2 is chosen, and its raw lines are
 * compared with lpt2Traffic. Rows use designated initializers, so fields must keep their
 * declaration order. A field a row leaves out keeps its default and goes unchecked, except lpt2,
 * modeWord and timerRunsAtStart, which are always used.
 */
#pragma once
// Each program's window as it was designed, one row per window: its controls, its tab chain, the
// mode word it opens with, and the user action that makes traffic, with what that traffic must be
// on LPT2.

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "boardlink/frame/form.h"
#include "tests/support/allwindows.h"
#include "tests/support/demotest.h"

namespace testsupport {

// A control as designed; what a row leaves empty is not checked.
struct DesignedControl {
    // Looked up with findChild; if the control is missing, the test stops.
    const char* name;
    // Compared with the whole geometry(), position and size together.
    std::optional<QRect> geometry = std::nullopt;
    std::optional<QPoint> at = std::nullopt;  // the corner only, where the size follows the font
    // A group box is read by its title, a MaskEdit by its shown text, and any other control by its
    // text property.
    const char* text = nullptr;               // caption, title or the text shown
    // Zero means not checked; otherwise the control must be a QLineEdit with this maxLength.
    int maxLength = 0;
    // When set, the control must be a QAbstractButton.
    std::optional<bool> checked = std::nullopt;
    // Compared with the object name of parentWidget().
    const char* parent = nullptr;  // the control it sits in
};

// A raw port line pinned by its position in the traffic and how it starts.
struct PinnedLine {
    // Counts into the LPT2 lines left after the mode word's nine are stripped, and must be below
    // their count.
    std::size_t index;
    // Matched as a prefix, so "in 0x27a " fixes the address and leaves the value free.
    const char* start;
};

// What the user action writes on LPT2; what a row leaves empty is not checked.
struct Lpt2Traffic {
    // Compared whole, after stripping, so it lists only the poke's own accesses. The SSRAC row
    // shows nine such lines for its one port A write.
    std::vector<std::string> lines = {};  // the whole raw traffic
    std::size_t count = 0;                // raw lines
    std::vector<PinnedLine> pinned = {};
    // Compared after the mode word's five outs are removed.
    std::size_t writes = 0;         // "out" lines
    // Counted after the leading mode-word line is removed.
    std::size_t registerLines = 0;  // complete register accesses and the program's own pauses
};

template <class Form>
struct WindowDesign {
    const char* objectName;
    const char* caption;
    // Compared with the meta-object class name, which includes the namespace, as in
    // "outputs::relay::TFormRelay".
    const char* className;
    std::vector<DesignedControl> controls;
    // The walk starts here and records this control first, unless it takes no focus.
    const char* tabFrom;
    // The number of spaces plus one sets how many stops are walked, so a trailing or doubled space
    // breaks the compare.
    const char* tabChain;                  // object names, space-separated
    // When set, the window's direct children are listed in findChildren order, joined by single
    // spaces.
    const char* directChildren = nullptr;  // the window's own children, where the design fixes them
    // The LPT1 button's name is made by turning the last character into '1', so this name must end
    // in the LPT2 digit.
    const char* lpt2 = "RadioButtonLpt2";
    // Printed with %02x, giving "write control 0x80" by default. It must come first at start-up
    // and first after the switch to LPT2.
    std::uint8_t modeWord = 0x80;
    // When true, the start-up traffic must be that one register line alone; when false, it need
    // only come first.
    bool onlyTheModeWordAtStart = true;
    // Compared with the Timer1 state that SetUp sees before it stops the timer.
    bool timerRunsAtStart = false;
    std::function<void(Form&)> prepare = [](Form&) {};  // on LPT1, its traffic not looked at
    // Has no default, so every row sets it. It runs three times: once on LPT2, again on LPT2, then
    // on LPT1.
    std::function<void(Form&)> poke;
    Lpt2Traffic lpt2Traffic;
};

// Declared without a general definition; each window in AllWindows has its own specialization
// below.
template <class Form>
WindowDesign<Form> Design();

// Sets a MaskEdit's shown text directly, without typing. When the field is missing, ASSERT_TRUE
// records the failure and returns from this void function.
inline void SetShown(QWidget& root, const char* field, const char* text) {
    auto* edit = root.findChild<boardlink::MaskEdit*>(QString::fromLatin1(field));
    ASSERT_TRUE(edit) << field;
    edit->setShownText(QString::fromLatin1(text));
}

// Its port buttons are named Lpt1 and Lpt2, hence .lpt2 = "Lpt2", from which "Lpt1" is derived.
// The row keeps the default mode word and a start-up of that word alone.
template <>
inline WindowDesign<outputs::led::TFormLed> Design() {
    // Prepare ticks LED1 on LPT1. The OK click on LPT2 must then give nine lines, pinned at index
    // 0 on the data address and at index 2 on the control address.
    return {
        .objectName = "FormLed",
        .caption = "LED",
        .className = "outputs::led::TFormLed",
        .controls = {{.name = "Button1", .geometry = QRect(119, 163, 75, 24), .text = "OK"},
                     {.name = "CheckBoxLed6", .geometry = QRect(23, 149, 66, 15)},
                     {.name = "CheckBoxLed7", .text = "LED7"},
                     {.name = "Lpt1", .geometry = QRect(15, 22, 58, 16)},
                     {.name = "Lpt2", .geometry = QRect(15, 52, 58, 16)}},
        // OK, the PORT panel (LPT1, LPT2, Delay), then LED0 to LED7.
        .tabFrom = "Button1",
        .tabChain =
            "Button1 Lpt1 Lpt2 MaskEditDelay CheckBoxLed0 CheckBoxLed1 CheckBoxLed2 CheckBoxLed3 "
            "CheckBoxLed4 CheckBoxLed5 CheckBoxLed6 CheckBoxLed7",
        .lpt2 = "Lpt2",
        .prepare = [](auto& form) { Click(form, "CheckBoxLed1"); },
        .poke = [](auto& form) { Click(form, "Button1"); },
        .lpt2Traffic = {.count = 9, .pinned = {{0, "out 0x278 0x0c"}, {2, "out 0x27a 0x09"}}},
    };
}

// There is no prepare, so OK writes the switches as the window opens them; the SSRAC test expects
// 0xff with none ticked.
template <>
inline WindowDesign<outputs::ssrac::TFormSsrac> Design() {
    // The nine lines are listed whole, so any change of value or order fails.
    return {
        .objectName = "FormSsrac",
        .caption = "SSRAC",
        .className = "outputs::ssrac::TFormSsrac",
        .controls = {{.name = "GroupBoxPort", .geometry = QRect(103, 15, 83, 128)},
                     {.name = "LabelDelay", .geometry = QRect(7, 74, 27, 13)},
                     {.name = "MaskEditDelay", .geometry = QRect(7, 97, 68, 21)},
                     {.name = "CheckBoxL3", .geometry = QRect(30, 59, 38, 16)},
                     {.name = "CheckBoxL4", .text = "L4"},
                     {.name = "ButtonOK", .geometry = QRect(15, 111, 70, 24)}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain =
            "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay CheckBoxL1 CheckBoxL2 CheckBoxL3 CheckBoxL4 "
            "ButtonOK",
        .poke = [](auto& form) { Click(form, "ButtonOK"); },
        .lpt2Traffic = {.lines = {"out 0x278 0x0c", "out 0x278 0xfc", "out 0x27a 0x04", "in 0x278 0xfc",
                                  "out 0x278 0xf4", "sleep 10", "in 0x278 0xf4", "out 0x278 0xfc",
                                  "sleep 10"}},
    };
}

// CheckBoxRelay opens unticked and begins the tab chain. Prepare ticks it on LPT1, so OK on LPT2
// writes the ticked state, which the relay test shows as 0x10.
template <>
inline WindowDesign<outputs::relay::TFormRelay> Design() {
    return {
        .objectName = "FormRelay",
        .caption = "Relay",
        .className = "outputs::relay::TFormRelay",
        .controls = {{.name = "GroupBox1", .geometry = QRect(119, 7, 83, 120)},
                     {.name = "Label1", .geometry = QRect(15, 74, 27, 13)},
                     {.name = "MaskEditDelay", .geometry = QRect(15, 89, 53, 21)},
                     {.name = "CheckBoxRelay",
                      .geometry = QRect(15, 47, 98, 16),
                      .text = "Relay ON/OFF",
                      .checked = false},
                     {.name = "ButtonOK", .geometry = QRect(22, 81, 70, 23)}},
        .tabFrom = "CheckBoxRelay",
        .tabChain = "CheckBoxRelay RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay ButtonOK",
        .prepare = [](auto& form) { Click(form, "CheckBoxRelay"); },
        .poke = [](auto& form) { Click(form, "ButtonOK"); },
        .lpt2Traffic = {.lines = {"out 0x278 0x0c", "out 0x278 0x1c", "out 0x27a 0x0b", "in 0x278 0x1c",
                                  "out 0x278 0x14", "sleep 10", "in 0x278 0x14", "out 0x278 0x1c",
                                  "sleep 10"}},
    };
}

// MaskEditData opens showing "  0" with a limit of three characters. Prepare puts "255" in it
// without typing.
template <>
inline WindowDesign<outputs::dac::TFormDac> Design() {
    // The tab chain reaches MaskEditData last, after ButtonOK; OK gives nine lines, pinned at
    // indexes 0 and 2.
    return {
        .objectName = "FormDac",
        .caption = "DAC",
        .className = "outputs::dac::TFormDac",
        .controls =
            {{.name = "GroupBox1", .geometry = QRect(118, 15, 82, 120)},
             {.name = "RadioButtonLpt1", .geometry = QRect(7, 22, 46, 16)},
             {.name = "MaskEditDelay", .geometry = QRect(7, 89, 61, 21)},
             {.name = "Data", .geometry = QRect(22, 14, 23, 13), .text = "Data"},
             {.name = "MaskEditData", .geometry = QRect(22, 37, 68, 21), .text = "  0", .maxLength = 3},
             {.name = "ButtonOK", .geometry = QRect(22, 74, 69, 23)}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain = "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay ButtonOK MaskEditData",
        .prepare = [](auto& form) { SetShown(form, "MaskEditData", "255"); },
        .poke = [](auto& form) { Click(form, "ButtonOK"); },
        .lpt2Traffic = {.count = 9, .pinned = {{0, "out 0x278 0x0c"}, {2, "out 0x27a 0x04"}}},
    };
}

// GroupBox2 is compared by its title. Prepare clicks OK on LPT1, and the poke calls Timer1Timer
// directly, because SetUp stopped the timer.
template <>
inline WindowDesign<displays::segment::TForm7Segment> Design() {
    // writes counts only the outs left after the mode word's five are removed: twelve cycles of
    // five outs, sixty in all.
    return {
        .objectName = "Form7Segment",
        .caption = "7-SEGMENT",
        .className = "displays::segment::TForm7Segment",
        .controls = {{.name = "GroupBox2", .geometry = QRect(15, 15, 98, 120), .text = "7-SEGMENT"},
                     {.name = "GroupBoxPort", .geometry = QRect(133, 15, 84, 120)},
                     {.name = "RadioButtonLpt1", .geometry = QRect(15, 22, 50, 16)},
                     {.name = "MaskEditDelay", .geometry = QRect(7, 89, 66, 21)},
                     {.name = "MaskEdit7Segment3", .geometry = QRect(52, 22, 16, 21)},
                     {.name = "MaskEdit7Segment4", .text = "0"},
                     {.name = "ButtonOK", .geometry = QRect(15, 59, 70, 24)},
                     {.name = "ButtonCancel", .text = "Cancel"}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain =
            "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay MaskEdit7Segment1 ButtonOK MaskEdit7Segment2 "
            "MaskEdit7Segment3 MaskEdit7Segment4 ButtonCancel",
        .prepare = [](auto& form) { Click(form, "ButtonOK"); },
        .poke = [](auto& form) { form.Timer1Timer(); },
        // One scan: twelve write cycles.
        .lpt2Traffic = {.writes = 12 * 5},
    };
}

// LabelDelay is compared by its corner only. Start-up may carry more than the mode word, which
// must still come first.
template <>
inline WindowDesign<displays::dotled::TFormDotled> Design() {
    // Each poke is one direct timer tick. Only its first line is pinned, and the rest is not
    // compared.
    return {
        .objectName = "FormDotled",
        .caption = "DOT MATRIX LED",
        .className = "displays::dotled::TFormDotled",
        .controls = {{.name = "GroupBoxPort", .geometry = QRect(104, 7, 81, 122)},
                     {.name = "LabelDelay", .at = QPoint(15, 74)},
                     {.name = "MaskEditDelay", .geometry = QRect(15, 89, 45, 21)},
                     {.name = "ButtonStart", .geometry = QRect(15, 37, 70, 23)},
                     {.name = "ButtonStop", .geometry = QRect(15, 82, 70, 23), .text = "Stop"}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain = "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay ButtonStart ButtonStop",
        .onlyTheModeWordAtStart = false,
        .poke = [](auto& form) { form.Timer1Timer(); },
        .lpt2Traffic = {.pinned = {{0, "out 0x278 0x0c"}}},
    };
}

// EditLine1 and EditLine2 are compared with their designed default texts, and EditLine2 also with
// its 16-character limit.
template <>
inline WindowDesign<displays::lcd::TFormLcd> Design() {
    // Here the OK button is named ButtonOk. Start-up is not limited to the mode word, and only the
    // first LPT2 line is pinned.
    return {
        .objectName = "FormLcd",
        .caption = "LCD",
        .className = "displays::lcd::TFormLcd",
        .controls = {{.name = "GroupBoxPort", .geometry = QRect(156, 15, 83, 130)},
                     {.name = "MaskEditDelay", .geometry = QRect(15, 89, 53, 21)},
                     {.name = "LabelLine1", .text = "LINE1"},
                     {.name = "LabelLine2", .geometry = QRect(15, 68, 30, 13)},
                     {.name = "EditLine1", .geometry = QRect(15, 38, 112, 21), .text = "QORVEL VANTIX-5"},
                     {.name = "EditLine2", .text = "Vesper Example", .maxLength = 16},
                     {.name = "ButtonOk", .geometry = QRect(37, 120, 70, 23)}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain = "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay ButtonOk EditLine1 EditLine2",
        .onlyTheModeWordAtStart = false,
        .poke = [](auto& form) { Click(form, "ButtonOk"); },
        .lpt2Traffic = {.pinned = {{0, "out 0x278 0x0c"}}},
    };
}

// The port controls sit in a group box named Port; ButtonStart and EditDipsw4 must sit inside
// GroupBoxDipsw.
template <>
inline WindowDesign<inputs::dipsw::TFormDipswitch> Design() {
    // Uses mode word 0x89 instead of the default. One tick gives seven lines, with the
    // control-address write at index 3.
    return {
        .objectName = "FormDipswitch",
        .caption = "DIP SWITCH",
        .className = "inputs::dipsw::TFormDipswitch",
        .controls = {{.name = "Port", .geometry = QRect(149, 7, 84, 120)},
                     {.name = "Label1", .geometry = QRect(15, 74, 27, 13)},
                     {.name = "GroupBoxDipsw", .geometry = QRect(15, 7, 105, 120), .text = "DIP SWITCH"},
                     {.name = "ButtonStart", .geometry = QRect(15, 59, 70, 24), .parent = "GroupBoxDipsw"},
                     {.name = "ButtonStop", .geometry = QRect(15, 89, 70, 23)},
                     {.name = "EditDipsw3", .geometry = QRect(52, 22, 16, 21)},
                     {.name = "EditDipsw4", .parent = "GroupBoxDipsw"}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain =
            "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay ButtonStop ButtonStart EditDipsw1 EditDipsw2 "
            "EditDipsw3 EditDipsw4",
        .modeWord = 0x89,
        .poke = [](auto& form) { form.Timer1Timer(); },
        .lpt2Traffic = {.count = 7, .pinned = {{0, "out 0x278 0x0e"}, {3, "out 0x27a 0x04"}}},
    };
}

// Mode word 0x88. The tab chain passes through the four inputs before ButtonOK.
template <>
inline WindowDesign<inputs::dcin::TFormDcin> Design() {
    // The pin at index 4 ends in a space, so it fixes an in on the control address and leaves the
    // value read free.
    return {
        .objectName = "FormDcin",
        .caption = "DC- IN",
        .className = "inputs::dcin::TFormDcin",
        .controls = {{.name = "GroupBoxPort", .geometry = QRect(119, 15, 83, 120)},
                     {.name = "RadioButtonLpt2", .geometry = QRect(7, 45, 50, 15)},
                     {.name = "MaskEditDelay", .geometry = QRect(7, 89, 68, 21)},
                     {.name = "Label1", .geometry = QRect(15, 15, 5, 13)},
                     {.name = "Label3", .text = "3"},
                     {.name = "Label4", .geometry = QRect(82, 15, 6, 13)},
                     {.name = "EditIn2", .geometry = QRect(38, 30, 16, 21)},
                     {.name = "ButtonOK", .geometry = QRect(23, 81, 70, 23)}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain = "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay EditIn1 EditIn2 EditIn3 EditIn4 ButtonOK",
        .modeWord = 0x88,
        .poke = [](auto& form) { Click(form, "ButtonOK"); },
        // The read strobe goes out on LPT2's control register.
        .lpt2Traffic = {.count = 7, .pinned = {{0, "out 0x278 0x0e"}, {4, "in 0x27a "}}},
    };
}

// Mode word 0x88, and a delay field that opens showing "01". ButtonStop comes before ButtonStart
// in the tab chain.
template <>
inline WindowDesign<inputs::scankey::TFormScankey> Design() {
    // One timer tick is the poke, and only its first line is pinned.
    return {
        .objectName = "FormScankey",
        .caption = "SCAN KEY",
        .className = "inputs::scankey::TFormScankey",
        .controls = {{.name = "GroupBoxScankey", .geometry = QRect(15, 15, 97, 113), .text = "Scan Key"},
                     {.name = "GroupBoxPort", .geometry = QRect(141, 15, 75, 113)},
                     {.name = "ButtonStart", .geometry = QRect(15, 52, 70, 23)},
                     {.name = "ButtonStop", .geometry = QRect(15, 82, 70, 23)},
                     {.name = "EditScankey", .geometry = QRect(15, 22, 68, 21)},
                     {.name = "RadioButtonLpt2", .geometry = QRect(15, 45, 58, 15)},
                     {.name = "MaskEditDelay", .geometry = QRect(7, 82, 61, 21), .text = "01"}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain = "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay ButtonStop ButtonStart EditScankey",
        .modeWord = 0x88,
        .poke = [](auto& form) { form.Timer1Timer(); },
        .lpt2Traffic = {.pinned = {{0, "out 0x278 0x0e"}}},
    };
}

// Label2 reads CH1 and Label3 reads CH2, as designed, beside EditCh0 and EditCh1.
template <>
inline WindowDesign<inputs::adc0832::TFormAdc0832> Design() {
    // Mode word 0x88, with start-up allowed to continue after it; one tick is the poke.
    return {
        .objectName = "FormAdc0832",
        .caption = "ADC0832 (SPI)",
        .className = "inputs::adc0832::TFormAdc0832",
        .controls = {{.name = "GroupBox1", .geometry = QRect(133, 15, 90, 128)},
                     {.name = "GroupBox2", .geometry = QRect(15, 15, 98, 128), .text = "ADC0832"},
                     {.name = "Label2", .text = "CH1"},
                     {.name = "Label3", .geometry = QRect(52, 22, 21, 13), .text = "CH2"},
                     {.name = "EditCh0", .geometry = QRect(7, 37, 39, 21)},
                     {.name = "EditCh1", .geometry = QRect(52, 37, 38, 21)},
                     {.name = "ButtonStart", .geometry = QRect(15, 67, 70, 23)},
                     {.name = "ButtonStop", .geometry = QRect(15, 97, 70, 23)},
                     {.name = "RadioButtonLpt2", .geometry = QRect(15, 45, 50, 15)},
                     {.name = "MaskEditDelay", .geometry = QRect(15, 97, 60, 21), .text = "01"}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain = "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay EditCh0 ButtonStart ButtonStop EditCh1",
        .modeWord = 0x88,
        .onlyTheModeWordAtStart = false,
        .poke = [](auto& form) { form.Timer1Timer(); },
        .lpt2Traffic = {.pinned = {{0, "out 0x278 0x0e"}}},
    };
}

// Both direction buttons open unchecked. Stop on LPT2 must give exactly the nine listed lines.
template <>
inline WindowDesign<motion::onoff::TFormOnoff> Design() {
    return {
        .objectName = "FormOnoff",
        .caption = "ON/OFF Motor",
        .className = "motion::onoff::TFormOnoff",
        .controls =
            {{.name = "GroupBoxPort", .geometry = QRect(105, 15, 82, 114)},
             {.name = "LabelDelay", .geometry = QRect(15, 66, 27, 13)},
             {.name = "RadioButtonLpt2", .geometry = QRect(15, 45, 45, 15)},
             {.name = "MaskEditDelay", .geometry = QRect(15, 81, 45, 21)},
             {.name = "RadioButtonLeft", .geometry = QRect(15, 23, 45, 16), .text = "Left", .checked = false},
             {.name = "RadioButtonRight", .geometry = QRect(15, 45, 45, 16), .checked = false},
             {.name = "ButtonStart", .geometry = QRect(15, 74, 70, 24)},
             {.name = "ButtonStop", .geometry = QRect(15, 104, 70, 23)}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain =
            "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay RadioButtonLeft RadioButtonRight ButtonStart "
            "ButtonStop",
        .prepare =
            [](auto& form) {
                // The direction is chosen before ButtonStart, so the start on LPT1 runs with Right
                // set.
                Click(form, "RadioButtonRight");
                Click(form, "ButtonStart");
            },
        .poke = [](auto& form) { Click(form, "ButtonStop"); },
        .lpt2Traffic = {.lines = {"out 0x278 0x0c", "out 0x278 0x0c", "out 0x27a 0x0b", "in 0x278 0x0c",
                                  "out 0x278 0x04", "sleep 10", "in 0x278 0x04", "out 0x278 0x0c",
                                  "sleep 10"}},
    };
}

// MaskEditDac opens showing "  0" with a limit of three, and no prepare runs before Start.
template <>
inline WindowDesign<motion::control::TFormControl> Design() {
    // count 18 is two nine-line blocks, so index 9 is the first line of the second block, just as
    // index 0 begins the first.
    return {
        .objectName = "FormControl",
        .caption = "MOTOR CONTROL",
        .className = "motion::control::TFormControl",
        .controls =
            {{.name = "GroupBoxPort", .geometry = QRect(105, 15, 80, 120)},
             {.name = "RadioButtonLpt2", .geometry = QRect(15, 45, 46, 15)},
             {.name = "MaskEditDelay", .geometry = QRect(15, 89, 53, 21)},
             {.name = "MaskEditDac", .geometry = QRect(15, 23, 46, 21), .text = "  0", .maxLength = 3},
             {.name = "LabelDac", .geometry = QRect(67, 30, 20, 13), .text = "Dac"},
             {.name = "RadioButtonLeft", .geometry = QRect(15, 52, 39, 16)},
             {.name = "RadioButtonRight", .geometry = QRect(15, 74, 46, 16)},
             {.name = "ButtonStart", .geometry = QRect(15, 104, 70, 23)},
             {.name = "ButtonStop", .geometry = QRect(15, 134, 70, 23)}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain =
            "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay RadioButtonLeft RadioButtonRight MaskEditDac "
            "ButtonStart ButtonStop",
        .poke = [](auto& form) { Click(form, "ButtonStart"); },
        // Port A, then port B.
        .lpt2Traffic = {.count = 18, .pinned = {{0, "out 0x278 0x0c"}, {9, "out 0x278 0x0d"}}},
    };
}

// The three step buttons open unchecked inside GroupBoxStepping, and Timer1 is already running at
// start; SetUp records that and then stops it.
template <>
inline WindowDesign<motion::stepping::TFormStepping> Design() {
    // Prepare picks half steps on LPT1; registerLines is then counted without the mode word's
    // line.
    return {
        .objectName = "FormStepping",
        .caption = "STEPPING MOTOR",
        .className = "motion::stepping::TFormStepping",
        .controls =
            {{.name = "GroupBoxPort", .geometry = QRect(134, 15, 82, 122)},
             {.name = "Delay", .geometry = QRect(15, 74, 27, 13)},
             {.name = "MaskEditDelay", .geometry = QRect(15, 89, 53, 21)},
             {.name = "GroupBoxStepping", .geometry = QRect(15, 15, 91, 122), .text = "STEPPING"},
             {.name = "RadioButtonWave", .text = "Wave", .checked = false, .parent = "GroupBoxStepping"},
             {.name = "RadioButtonHalf",
              .geometry = QRect(15, 45, 58, 15),
              .checked = false,
              .parent = "GroupBoxStepping"},
             {.name = "RadioButtonFull",
              .geometry = QRect(15, 67, 58, 16),
              .checked = false,
              .parent = "GroupBoxStepping"}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain =
            "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay RadioButtonWave RadioButtonHalf RadioButtonFull",
        .timerRunsAtStart = true,
        .prepare = [](auto& form) { Click(form, "RadioButtonHalf"); },
        .poke = [](auto& form) { form.Timer1Timer(); },
        // The half-step table: eight steps, each a write and its pause.
        .lpt2Traffic = {.pinned = {{0, "out 0x278 0x0c"}}, .registerLines = 16},
    };
}

// Timer1 runs from the start here as well, and the tab chain has just three stops, all inside
// GroupBoxPort.
template <>
inline WindowDesign<motion::speaker::TFormSpeaker> Design() {
    // Checked by listing the window's direct children with FindDirectChildrenOnly.
    return {
        .objectName = "FormSpeaker",
        .caption = "SPEAKER",
        .className = "motion::speaker::TFormSpeaker",
        .controls = {{.name = "GroupBoxPort", .geometry = QRect(41, 15, 88, 122)},
                     {.name = "Delay", .geometry = QRect(7, 74, 27, 13)},
                     {.name = "MaskEditDelay", .geometry = QRect(15, 89, 61, 21)},
                     {.name = "RadioButtonLpt2", .geometry = QRect(15, 45, 58, 15)}},
        .tabFrom = "RadioButtonLpt1",
        .tabChain = "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay",
        // The PORT group is the window's only control.
        .directChildren = "GroupBoxPort",
        .timerRunsAtStart = true,
        .poke = [](auto& form) { form.Timer1Timer(); },
        .lpt2Traffic = {.pinned = {{0, "out 0x278 0x0c"}}},
    };
}

}  // namespace testsupport
