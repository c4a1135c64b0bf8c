/*
 * Builds one page per module kind: MakeModulePage creates the module's widget, names it, and
 * returns it with a show function that copies the snapshot fields the widget displays, plus an
 * optional hint for the wiring line. Input modules (toggles, keypad, knobs) connect their widget's
 * signals to the callbacks in PageInputs, using the widget itself as the connection context, so
 * each connection ends with its widget. Widgets are created without a parent; the returned pointer
 * hands them to the caller.
 */
#include "board/view/modulepages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "board/view/inputwidgets.h"
#include "board/view/modulewidgets.h"

namespace board::view {

namespace {

// Names the widget so it can be looked up and lets it grow both ways; the hint defaults to empty,
// adding nothing after the wiring line.
ModulePage Page(QWidget* widget, const char* name, std::function<void(const Snapshot&)> show,
                QString hint = {}) {
    widget->setObjectName(QLatin1String(name));
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return {widget, std::move(show), std::move(hint)};
}

// The speaker, with the switch for its tone and a note when there is no audio output.
ModulePage SpeakerPage() {
    // The returned page is this container, not the SpeakerWidget; the speaker takes the stretch
    // above the sound row.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* speaker = new SpeakerWidget(page);
    speaker->setObjectName(QStringLiteral("Speaker"));
    speaker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(speaker, 1);
    auto* soundRow = new QHBoxLayout;
    auto* sound = new QCheckBox(QStringLiteral("Play the tone"), page);
    sound->setObjectName(QStringLiteral("Sound"));
    sound->setFocusPolicy(Qt::NoFocus);
    // Starts checked and without focus; the checkbox is not connected and the note is left without
    // text here, both carrying object names.
    sound->setChecked(true);
    soundRow->addWidget(sound);
    auto* note = new QLabel(page);
    note->setObjectName(QStringLiteral("SoundNote"));
    soundRow->addWidget(note, 1);
    layout->addLayout(soundRow);
    // Only the speaker follows the snapshot; the hint is empty.
    return {page, [speaker](const Snapshot& s) { speaker->setSpeaker(s.speaker); }, {}};
}

}  // namespace

ModulePage MakeModulePage(ModuleKind kind, const PageInputs& inputs) {
    switch (kind) {
        case ModuleKind::Led: {
            // Labels run LED7 down to LED0, so the most significant bit is the leftmost lamp.
            auto* leds = new LampRow({QStringLiteral("LED7"), QStringLiteral("LED6"), QStringLiteral("LED5"),
                                      QStringLiteral("LED4"), QStringLiteral("LED3"), QStringLiteral("LED2"),
                                      QStringLiteral("LED1"), QStringLiteral("LED0")},
                                     QColor(255, 48, 40));
            return Page(leds, "LedBank", [leds](const Snapshot& s) {
                // Bit k lights lamp 7 - k: s.leds = 0x01 lights only the rightmost lamp, LED0.
                for (int k = 0; k < 8; ++k) leds->setLit(7 - k, (s.leds >> k) & 1);
            });
        }
        case ModuleKind::SsrSwitches: {
            auto* ssr = new LampRow(
                {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"), QStringLiteral("L4")},
                QColor(255, 220, 120));
            return Page(ssr, "AcSwitches", [ssr](const Snapshot& s) {
                // switches[0] drives L1, in order.
                for (int k = 0; k < 4; ++k) ssr->setLit(k, s.switches[k]);
            });
        }
        case ModuleKind::Relay: {
            auto* relay = new RelayWidget;
            return Page(relay, "Relay", [relay](const Snapshot& s) { relay->setEnergised(s.relay); });
        }
        case ModuleKind::Dac: {
            auto* dac = new DacMeter;
            return Page(dac, "Dac", [dac](const Snapshot& s) { dac->setOutput(s.dacCode, s.dacVolts); });
        }
        case ModuleKind::SevenSegment: {
            auto* segments = new SegmentDisplay;
            return Page(segments, "SevenSegment",
                        [segments](const Snapshot& s) { segments->setSegments(s.segments); });
        }
        case ModuleKind::DotMatrix: {
            auto* dots = new DotMatrixDisplay;
            return Page(dots, "DotMatrix", [dots](const Snapshot& s) { dots->setDots(s.dots); });
        }
        case ModuleKind::Lcd: {
            auto* lcd = new LcdDisplay;
            return Page(lcd, "Lcd", [lcd](const Snapshot& s) { lcd->setLcd(s.lcd); });
        }
        case ModuleKind::DipSwitches:
        case ModuleKind::DcInputs: {
            // One ToggleBank serves both kinds; the look, page name, snapshot field and callback
            // all follow this flag.
            const bool dip = kind == ModuleKind::DipSwitches;
            auto* bank = new ToggleBank(dip ? ToggleBank::Look::DipSwitch : ToggleBank::Look::Toggle);
            // The std::function itself is the slot, so toggled(index, on) passes straight through
            // to the callback.
            QObject::connect(bank, &ToggleBank::toggled, bank, dip ? inputs.dipSwitch : inputs.dcInput);
            return Page(
                bank, dip ? "DipSwitches" : "DcInputs",
                [bank, dip](const Snapshot& s) { bank->setStates(dip ? s.dipSwitches : s.dcInputs); },
                QStringLiteral(" (click to flip)"));
        }
        case ModuleKind::Keypad: {
            // The keys down come from the board and the window's own holds together (BoardView).
            auto* keypad = new KeypadWidget;
            // Copied so the lambdas hold their own callback: inputs is only a reference for the
            // length of this call.
            const auto key = inputs.key;
            QObject::connect(keypad, &KeypadWidget::pressed, keypad, [key](int k) { key(k, true); });
            QObject::connect(keypad, &KeypadWidget::released, keypad, [key](int k) { key(k, false); });
            // A null show means the page takes nothing from the snapshot.
            return Page(keypad, "Keypad", nullptr,
                        QStringLiteral(" (hold with the mouse or keys 0-9, A, B)"));
        }
        case ModuleKind::Adc: {
            auto* knobs = new KnobPanel;
            // knobChanged's channel and volts pass straight to the callback; the snapshot's knob
            // volts come back through setVolts.
            QObject::connect(knobs, &KnobPanel::knobChanged, knobs, inputs.knob);
            return Page(
                knobs, "Knobs", [knobs](const Snapshot& s) { knobs->setVolts(s.knobs); },
                QStringLiteral("; the chip's CH0 and CH1 (the program's CH1 and CH2) from the knobs"));
        }
        case ModuleKind::OnOffMotor:
        case ModuleKind::SpeedMotor: {
            auto* motor = new MotorWidget;
            // Both motor kinds share the widget and differ only in name; the snapshot time lets
            // the widget turn the rotor by the time passed between frames.
            return Page(motor, kind == ModuleKind::OnOffMotor ? "OnOffMotor" : "SpeedMotor",
                        [motor](const Snapshot& s) { motor->setMotor(s.motor, s.time); });
        }
        case ModuleKind::Stepper: {
            auto* stepper = new StepperWidget;
            return Page(stepper, "Stepper", [stepper](const Snapshot& s) { stepper->setStepper(s.stepper); });
        }
        case ModuleKind::Speaker:
            return SpeakerPage();
    }
    // Reached only for a kind outside the cases above: an empty page with a null widget.
    return {};
}

}  // namespace board::view
