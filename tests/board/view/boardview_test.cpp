// The board window's view fed with snapshots (offscreen): what it shows where, and what the
// user's presses, clicks and turns signal.

#include <QComboBox>
#include <QDial>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "board/model/modules/types.h"
#include "board/view/inputwidgets.h"
#include "board/view/modulewidgets.h"
#include "tests/board/view/viewfixture.h"

namespace {

using board::ModuleKind;
using board::view::DotMatrixDisplay;
using board::view::KeypadWidget;
using board::view::LampRow;
using board::view::LcdDisplay;
using board::view::PortIndicator;
using board::view::ToggleBank;
using Signals = std::vector<std::string>;
using namespace std::chrono_literals;

// Adds nothing to ViewTest: each test gets a freshly shown view and an empty signal record.
class BoardView : public viewtest::ViewTest {};

TEST_F(BoardView, SelectorListsAutomaticAndEveryModule) {
    auto* selector = part<QComboBox>("ModuleSelector");
    // Item 0 is Automatic and item i + 1 holds module i of AllModules(), so a hand choice sits one
    // place after its module's position.
    ASSERT_EQ(selector->count(), 16);
    EXPECT_EQ(selector->itemText(0), "Automatic");
    const auto& all = board::AllModules();
    for (int i = 0; i < board::kModuleCount; ++i)
        EXPECT_EQ(selector->itemText(i + 1).toStdString(), board::ModuleName(all[i]));
    // Item 7 is AllModules()[6], the LCD, which the heading later shows as "LCD 16 x 2".
    EXPECT_EQ(selector->itemText(7), "LCD 16 x 2");
    EXPECT_EQ(selector->currentIndex(), 0);
}

TEST_F(BoardView, ModuleChosenByHandAndBackToAutomatic) {
    auto* selector = part<QComboBox>("ModuleSelector");
    view.showSnapshot(at(ModuleKind::Led));
    QTest::keyClick(selector, Qt::Key_Down);  // Automatic -> LED bank
    QTest::keyClick(selector, Qt::Key_Down);  // -> AC switches
    // Each key press emits at once, carrying the enum value: the LED bank is 0 and the AC switches
    // are 1.
    EXPECT_EQ(taken(), (Signals{"module 0", "module 1"}));
    EXPECT_EQ(part<QLabel>("ModuleHeading")->text(), "AC switches (SSR) (chosen by hand)");

    // The owner plugs the module; the selector keeps showing the hand-picked one.
    view.setAutomaticModule(false);
    // The owner has applied the hand choice, so the snapshot's module and the selector agree.
    view.showSnapshot(at(ModuleKind::SsrSwitches));
    EXPECT_EQ(selector->currentText(), "AC switches (SSR)");

    // Home returns to item 0, which emits an empty choice, printed as "module automatic".
    QTest::keyClick(selector, Qt::Key_Home);
    EXPECT_EQ(taken(), (Signals{"module automatic"}));
    view.setAutomaticModule(true);
    view.showSnapshot(at(ModuleKind::Lcd));  // the next program brings its own module
    EXPECT_EQ(selector->currentIndex(), 0);
    EXPECT_EQ(part<QLabel>("ModuleHeading")->text(), "LCD 16 x 2 (automatic)");
    // Only the current module's page is visible; the LED bank page from the first snapshot is
    // hidden again.
    EXPECT_TRUE(part<QWidget>("Lcd")->isVisible());
    EXPECT_FALSE(part<QWidget>("LedBank")->isVisible());
}

// Under each module its wiring, and for the inputs how the window works them; the page on show is
// the module's own.
TEST_F(BoardView, EachModuleShowsItsPageAndItsWiring) {
    // more is appended to WiringText exactly; output-only modules add nothing.
    const struct {
        ModuleKind kind;
        const char* page;
        const char* more;  // after the wiring text
    } cases[] = {
        {ModuleKind::Led, "LedBank", ""},
        {ModuleKind::DipSwitches, "DipSwitches", " (click to flip)"},
        {ModuleKind::DcInputs, "DcInputs", " (click to flip)"},
        {ModuleKind::Keypad, "Keypad", " (hold with the mouse or keys 0-9, A, B)"},
        {ModuleKind::Adc, "Knobs", "; the chip's CH0 and CH1 (the program's CH1 and CH2) from the knobs"},
        {ModuleKind::SpeedMotor, "SpeedMotor", ""},
        {ModuleKind::Speaker, "Speaker", ""},
    };
    // Each snapshot switches the module, so the wiring label and the visible page must follow it.
    for (const auto& c : cases) {
        view.showSnapshot(at(c.kind));
        EXPECT_EQ(part<QLabel>("ModuleWiring")->text().toStdString(), board::WiringText(c.kind) + c.more)
            << c.page;
        EXPECT_TRUE(part<QWidget>(c.page)->isVisible()) << c.page;
    }
}

TEST_F(BoardView, LedBankLightsTheBitsOfPortA) {
    board::Snapshot s = at(ModuleKind::Led);
    s.leds = 0x09;  // LED0 and LED3
    view.showSnapshot(s);
    auto* leds = part<LampRow>("LedBank");
    ASSERT_TRUE(leds->isVisible());
    const QImage shown = image(leds);
    // LED7 on the left, as bit 7 on the port indicator.
    for (int bit = 0; bit < 8; ++bit) {
        // lampCenter(0) is the leftmost lamp, so bit b is lamp 7 - b; with 0x09, lamps 7 and 4 are
        // lit.
        const QRgb c = shown.pixel(leds->lampCenter(7 - bit));
        EXPECT_EQ(redLit(c), bit == 0 || bit == 3) << "LED" << bit;
    }
    // 0x80 lights only LED7, the leftmost lamp, and leaves LED0 at the right end dark.
    s.leds = 0x80;
    view.showSnapshot(s);
    EXPECT_TRUE(redLit(image(leds).pixel(leds->lampCenter(0))));
    EXPECT_FALSE(redLit(image(leds).pixel(leds->lampCenter(7))));
}

TEST_F(BoardView, PortIndicatorShowsLevelsAndDirections) {
    board::Snapshot s = at(ModuleKind::DipSwitches);
    s.modeWord = 0x88;
    s.ports = {0x01, 0x00, 0xA0};
    // A set bit in outputs is drawn as an output in red; a clear bit is drawn as an input in
    // green.
    s.outputs = {0xFF, 0xFF, 0x0F};  // port C's upper half is input
    view.showSnapshot(s);
    auto* port = part<PortIndicator>("PortIndicator");
    const QImage shown = image(port);
    // Shadows the fixture's at(); p is the port index, 0 to 2 for A, B and C.
    const auto at = [&](int p, int bit) { return shown.pixel(port->lampCenter(p, bit)); };
    EXPECT_TRUE(redLit(at(0, 0)));
    EXPECT_TRUE(redDark(at(0, 1)));
    EXPECT_TRUE(redDark(at(1, 0)));
    // Port C is 0xA0, so bit 7 is high and bit 6 is low, and both lie in the input half.
    const QRgb highInput = at(2, 7), lowInput = at(2, 6);
    EXPECT_GT(qGreen(highInput), 200);  // inputs are green
    EXPECT_LT(qRed(highInput), 120);
    EXPECT_LT(qGreen(lowInput), 100);
    // Bit 0 of port C is 0 and is an output, so it is drawn as a dark red lamp.
    EXPECT_TRUE(redDark(at(2, 0)));  // a low output bit of the lower half
}

TEST_F(BoardView, LcdShowsGlyphsCursorAndBlink) {
    board::Snapshot s = at(ModuleKind::Lcd);
    s.lcd.displayOn = true;
    s.lcd.lines = {"A" + std::string(15, ' '), std::string(16, ' ')};
    s.lcd.cursorLine = 1;
    s.lcd.cursorColumn = 3;
    view.showSnapshot(s);
    auto* lcd = part<LcdDisplay>("Lcd");
    // The panel is green and a lit dot is drawn dark, so low green means the dot is on.
    const auto dark = [](QRgb c) { return qGreen(c) < 90; };  // a dot that is on
    // dotRect addresses one dot by LCD line, cell column, dot row 0 to 7 and dot column 0 to 4.
    const auto dot = [&](const QImage& img, int line, int col, int row, int x) {
        return img.pixel(lcd->dotRect(line, col, row, x).center());
    };
    QImage shown = image(lcd);
    // 'A' in the first cell: the top row is .###. and the fifth row #####.
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(dark(dot(shown, 0, 0, 0, x)), x >= 1 && x <= 3) << x;
        EXPECT_TRUE(dark(dot(shown, 0, 0, 4, x))) << x;
        // Row 7 of cell (1, 3) is where the cursor underline goes; with cursorOn false it stays
        // blank.
        EXPECT_FALSE(dark(dot(shown, 1, 3, 7, x))) << "cursor off, " << x;
    }

    s.lcd.cursorOn = true;
    view.showSnapshot(s);
    shown = image(lcd);
    for (int x = 0; x < 5; ++x) {
        // The underline fills only row 7 of the cursor cell; row 0 of that cell stays blank.
        EXPECT_TRUE(dark(dot(shown, 1, 3, 7, x))) << "underline, " << x;
        EXPECT_FALSE(dark(dot(shown, 1, 3, 0, x)));
    }

    // With blinkOn and the blink phase on, the whole cursor cell is filled, every row dark, while
    // the next cell stays blank.
    s.lcd.blinkOn = true;
    s.lcd.blinkPhase = true;
    view.showSnapshot(s);
    shown = image(lcd);
    for (int row = 0; row < 8; ++row) EXPECT_TRUE(dark(dot(shown, 1, 3, row, 2))) << row;
    EXPECT_FALSE(dark(dot(shown, 1, 4, 0, 2)));

    s.lcd.displayOn = false;  // the contents stay, nothing shows
    view.showSnapshot(s);
    shown = image(lcd);
    // The 'A' fifth row was fully lit above; with the display off it shows nothing.
    EXPECT_FALSE(dark(dot(shown, 0, 0, 4, 0)));
    EXPECT_FALSE(dark(dot(shown, 1, 3, 7, 0)));
}

TEST_F(BoardView, DotMatrixGlowsByTheBoardsMeasure) {
    board::Snapshot s = at(ModuleKind::DotMatrix);
    s.dots[2][5] = {1.0f / 7, 1.0f, true};      // scanned: lit one row time in seven, the brightest
    s.dots[6][15] = {0.0005f, 0.0035f, false};  // a ghost of a pulse
    view.showSnapshot(s);
    auto* dots = part<DotMatrixDisplay>("DotMatrix");
    const QImage shown = image(dots);
    // The scanned dot glows bright red, its neighbour stays dark, and the ghost with small
    // non-zero values and lit false looks like a dot never lit.
    EXPECT_GT(qRed(shown.pixel(dots->dotCenter(2, 5))), 180);
    EXPECT_TRUE(redDark(shown.pixel(dots->dotCenter(2, 6))));
    EXPECT_TRUE(redDark(shown.pixel(dots->dotCenter(6, 15))));
    EXPECT_TRUE(redDark(shown.pixel(dots->dotCenter(0, 0))));
}

TEST_F(BoardView, KeyHeldByTheMouseStaysDownUntilReleased) {
    view.showSnapshot(at(ModuleKind::Keypad));
    auto* keypad = part<KeypadWidget>("Keypad");
    // keyRect(4) is the key 5; later keyRect(11) is B and keyRect(10) is 0.
    const QPoint five = keypad->keyRect(4).center();
    QTest::mousePress(keypad, Qt::LeftButton, {}, five);
    EXPECT_EQ(taken(), (Signals{"key 5 down"}));
    // Snapshots taken before the owner applied the press do not let it go.
    view.showSnapshot(at(ModuleKind::Keypad));
    // Dragging onto another key neither releases 5 nor presses the key under the pointer.
    QTest::mouseMove(keypad, keypad->keyRect(0).center());
    EXPECT_EQ(taken(), Signals{});
    // A third of the key's width left of centre lands on the key face rather than its label.
    const QPoint beside = five - QPoint(keypad->keyRect(4).width() / 3, 0);  // the key, not its label
    EXPECT_GT(qRed(image(keypad).pixel(beside)), 200);                       // drawn down
    // Releasing over a different key still releases 5, the key that was pressed.
    QTest::mouseRelease(keypad, Qt::LeftButton, {}, keypad->keyRect(0).center());
    EXPECT_EQ(taken(), (Signals{"key 5 up"}));

    QTest::mouseClick(keypad, Qt::LeftButton, {}, keypad->keyRect(11).center());
    // A click outside every key emits nothing, so only B's press and release are recorded.
    QTest::mouseClick(keypad, Qt::LeftButton, {}, QPoint(1, 1));  // beside the keys
    EXPECT_EQ(taken(), (Signals{"key B down", "key B up"}));
}

TEST_F(BoardView, KeysHeldOnTheKeyboard) {
    view.showSnapshot(at(ModuleKind::Keypad));
    QTest::keyPress(&view, Qt::Key_7);
    // A key event marked as auto-repeat adds no second "down".
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), true);
    QApplication::sendEvent(&view, &repeat);  // auto-repeat while held
    QTest::keyRelease(&view, Qt::Key_7);
    QTest::keyPress(&view, Qt::Key_A);  // lower case a is key A
    QTest::keyRelease(&view, Qt::Key_A);
    // C is not on the keypad, so its press and release emit nothing.
    QTest::keyClick(&view, Qt::Key_C);  // not on the keypad
    EXPECT_EQ(taken(), (Signals{"key 7 down", "key 7 up", "key A down", "key A up"}));

    // The same key held by mouse and keyboard goes up with the last one let go.
    auto* keypad = part<KeypadWidget>("Keypad");
    QTest::keyPress(&view, Qt::Key_0);
    // The mouse press on the key 0, which the keyboard already holds, emits no second "down", and
    // the keyboard release emits no "up" while the mouse still holds it.
    QTest::mousePress(keypad, Qt::LeftButton, {}, keypad->keyRect(10).center());
    QTest::keyRelease(&view, Qt::Key_0);
    QTest::mouseRelease(keypad, Qt::LeftButton, {}, keypad->keyRect(10).center());
    EXPECT_EQ(taken(), (Signals{"key 0 down", "key 0 up"}));
}

TEST_F(BoardView, LosingTheKeyboardLetsItsKeysGo) {
    view.showSnapshot(at(ModuleKind::Keypad));
    QTest::keyPress(&view, Qt::Key_3);
    QTest::keyPress(&view, Qt::Key_B);
    // Losing focus releases every key still held, in the order they were pressed.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&view, &out);
    EXPECT_EQ(taken(), (Signals{"key 3 down", "key B down", "key 3 up", "key B up"}));
    QTest::keyRelease(&view, Qt::Key_3);  // the late release changes nothing
    EXPECT_EQ(taken(), Signals{});
}

TEST_F(BoardView, TogglesFlipTheSwitchUnderTheClick) {
    board::Snapshot s = at(ModuleKind::DipSwitches);
    s.dipSwitches = {false, false, true, false};
    view.showSnapshot(s);
    auto* dip = part<ToggleBank>("DipSwitches");
    // The signal carries the state after the flip: switch 1 is off in the snapshot so it signals
    // on, switch 2 is on so it signals off.
    QTest::mouseClick(dip, Qt::LeftButton, {}, dip->switchRect(1).center());
    QTest::mouseClick(dip, Qt::LeftButton, {}, dip->switchRect(2).center());
    EXPECT_EQ(taken(), (Signals{"dip 1 on", "dip 2 off"}));

    s = at(ModuleKind::DcInputs);
    s.dcInputs = {true, false, false, false};
    view.showSnapshot(s);
    auto* dcin = part<ToggleBank>("DcInputs");
    // The bank takes its states from the snapshot's dcInputs.
    EXPECT_TRUE(dcin->isOn(0));
    QTest::mouseClick(dcin, Qt::LeftButton, {}, dcin->switchRect(0).center());
    QTest::mouseClick(dcin, Qt::LeftButton, {}, dcin->switchRect(3).center());
    EXPECT_EQ(taken(), (Signals{"dcin 0 off", "dcin 3 on"}));
}

TEST_F(BoardView, KnobsSignalVoltsAndFollowTheBoard) {
    board::Snapshot s = at(ModuleKind::Adc);
    s.knobs = {1.0, 4.2};
    view.showSnapshot(s);
    auto* ch0 = part<QDial>("KnobCh0");
    auto* ch1 = part<QDial>("KnobCh1");
    EXPECT_EQ(taken(), Signals{});  // showing the board's knobs is not turning them
    // The dial counts hundredths of a volt, so 4.2 V is 420.
    EXPECT_EQ(ch1->value(), 420);
    // A page step moves the dial 10 units, so 1.00 V becomes 1.10 V; End and Home go to 5.00 V and
    // 0.00 V.
    QTest::keyClick(ch0, Qt::Key_PageUp);  // a notch up
    QTest::keyClick(ch1, Qt::Key_End);     // all the way
    QTest::keyClick(ch1, Qt::Key_Home);
    EXPECT_EQ(taken(), (Signals{"knob 0 1.10", "knob 1 5.00", "knob 1 0.00"}));
    auto* panel = part<board::view::KnobPanel>("Knobs");
    // Each label gives the program's channel name, the chip's in parentheses, and the volts to two
    // decimals; the labels follow the dials without a new snapshot.
    EXPECT_EQ(panel->label(0)->text(), "CH1 (chip CH0)\n1.10 V");
    EXPECT_EQ(panel->label(1)->text(), "CH2 (chip CH1)\n0.00 V");
}

TEST_F(BoardView, WarningsListNewestLastAndClear) {
    board::Snapshot s = at(ModuleKind::Lcd);
    // Times are kept in milliseconds and listed as seconds with three decimals, followed by three
    // spaces.
    s.warnings = {{1500ms, "LCD busy: byte lost"}, {2250ms, "PPI mode 1 runs as mode 0"}};
    s.warningTotal = 2;
    view.showSnapshot(s);
    auto* list = part<QListWidget>("WarningList");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "1.500 s   LCD busy: byte lost");
    EXPECT_EQ(list->item(1)->text(), "2.250 s   PPI mode 1 runs as mode 0");

    s.warnings.push_back({3000ms, "LCD busy: byte lost"});
    s.warningTotal = 3;
    view.showSnapshot(s);
    // Showing the same snapshot again leaves the list as it was.
    view.showSnapshot(s);  // the same again adds nothing
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "3.000 s   LCD busy: byte lost");
    EXPECT_EQ(part<QLabel>("WarningCount")->text(), "3 warnings");

    // The button only signals; the list changes when the owner sends a snapshot with the board's
    // log cleared.
    QTest::mouseClick(part<QPushButton>("ClearWarnings"), Qt::LeftButton);
    EXPECT_EQ(taken(), (Signals{"clear warnings"}));
    // The owner clears the board's log, then one more comes.
    s.warnings = {{4000ms, "stepper: pattern with no position"}};
    s.warningTotal = 1;
    // The total falls from 3 to 1, so the list is rebuilt to the one warning instead of growing.
    view.showSnapshot(s);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "4.000 s   stepper: pattern with no position");
    s.warnings.clear();
    s.warningTotal = 0;
    // With no warnings at all the list empties and the count reads "no warnings".
    view.showSnapshot(s);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(part<QLabel>("WarningCount")->text(), "no warnings");
}

TEST_F(BoardView, WarningsBeyondThoseKeptShowTheNewest) {
    board::Snapshot s = at(ModuleKind::Lcd);
    for (int i = 0; i < 300; ++i) {
        s.warnings.push_back({std::chrono::milliseconds(i), "w" + std::to_string(i)});
        // Mirrors the board's log: only the newest kKept warnings stay, while warningTotal counts
        // them all.
        if (s.warnings.size() > board::WarningLog::kKept) s.warnings.erase(s.warnings.begin());
        s.warningTotal = i + 1;
        // A snapshot is shown only on every 37th warning and the last, so several warnings arrive
        // between frames.
        if (i % 37 == 0 || i == 299) view.showSnapshot(s);  // several new ones between frames
    }
    auto* list = part<QListWidget>("WarningList");
    ASSERT_EQ(list->count(), static_cast<int>(board::WarningLog::kKept));
    // The oldest warning kept is w44, so with 300 warnings in all, the 256 newest are listed.
    EXPECT_EQ(list->item(0)->text(), "0.044 s   w44");
    EXPECT_EQ(list->item(list->count() - 1)->text(), "0.299 s   w299");
    // The count label shows warningTotal, 300, not the 256 rows listed.
    EXPECT_EQ(part<QLabel>("WarningCount")->text(), "300 warnings");
}

TEST_F(BoardView, SpeakerToneWithOrWithoutAnAudioDevice) {
    board::Snapshot s = at(ModuleKind::Speaker);
    s.speaker = {true, 440.0};
    view.showSnapshot(s);  // plays where the machine has an output, is only shown where not
    s.speaker = {false, 0.0};
    view.showSnapshot(s);
    // Moving off the speaker page while the tone is off must still switch pages normally.
    s.module = ModuleKind::Led;
    view.showSnapshot(s);
    EXPECT_TRUE(part<QWidget>("LedBank")->isVisible());
}

}  // namespace
