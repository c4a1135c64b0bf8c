#include "inputs/adc0832/adc0832.h"

#include <QGroupBox>
#include <QLineEdit>

#include "boardlink/bus/bus.h"
#include "boardlink/bus/inputread.h"
#include "boardlink/bus/portimage.h"

namespace inputs::adc0832 {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormAdc0832");
    s.caption = QStringLiteral("ADC0832 (SPI)");
    s.outerWidth = 248;
    s.outerHeight = 194;
    s.port.groupName = QStringLiteral("GroupBox1");
    s.port.group = {133, 15, 90, 128};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("Label1");
    s.port.label = {15, 82, 27, 13};
    s.port.lpt1 = {15, 22, 50, 16};
    s.port.lpt2 = {15, 45, 50, 15};
    s.port.delay = {15, 97, 60, 21};
    s.port.delayText = QStringLiteral("01");
    s.modeWord = boardlink::ModeUpperCInput;
    s.timer = boardlink::TimerSettings{100, false};
    return s;
}

std::uint8_t Convert(unsigned channel) {
    // Every conversion drives port C from 0, not from what the previous one left.
    boardlink::PortImage port(boardlink::PortC);
    // Select: start bit, single-ended, then the channel number as ODD/SIGN, each on a rising edge.
    port.clear(ChipSelect);
    port.set(DataIn);
    port.set(Clock);
    port.clear(Clock);
    port.set(DataIn);
    port.set(Clock);
    port.clear(Clock);
    if (channel == 1)
        port.set(DataIn);
    else
        port.clear(DataIn);
    port.set(Clock);
    // The falling edge after ODD/SIGN takes the sample and puts the null bit on DO.
    port.clear(Clock);

    // Each following falling edge puts the next bit on DO, D7 first, so the samples after
    // pulses 1 to 8 are the byte. Pulse 9 brings D1 again (the converter then repeats the
    // byte least significant first); it is clocked and read all the same, and left out.
    std::uint8_t result = 0;
    for (int pulse = 1; pulse <= 9; ++pulse) {
        port.set(Clock);
        port.clear(Clock);
        const bool high = boardlink::ReadInput(boardlink::PortC) & DataOut;
        if (pulse <= 8) result = static_cast<std::uint8_t>((result << 1) | (high ? 1 : 0));
    }

    port.set(ChipSelect);
    return result;
}

}  // namespace

std::uint8_t ReadAdcCh0() {
    const std::uint8_t result = Convert(0);
    boardlink::CurrentPortIo().sleep(1);
    return result;
}

std::uint8_t ReadAdcCh1() {
    return Convert(1);
}

TFormAdc0832::TFormAdc0832() : DemoForm(Settings()) {
    QGroupBox* group =
        addGroupBox(QStringLiteral("GroupBox2"), QStringLiteral("ADC0832"), {15, 15, 98, 128}, 1);
    addLabel(QStringLiteral("Label2"), QStringLiteral("CH1"), {7, 22, 20, 13}, group);
    addLabel(QStringLiteral("Label3"), QStringLiteral("CH2"), {52, 22, 21, 13}, group);
    editCh0_ = addEdit(QStringLiteral("EditCh0"), QStringLiteral("0"), {7, 37, 39, 21}, 0, group);
    addTimerButtons({15, 67, 70, 23}, 1, {15, 97, 70, 23}, 2, group);
    editCh1_ = addEdit(QStringLiteral("EditCh1"), QStringLiteral("0"), {52, 37, 38, 21}, 3, group);
}

void TFormAdc0832::InitializeModule() {
    // CS, CLK and DI high: the converter is deselected.
    boardlink::WritePort(0xFF, boardlink::PortC);
}

void TFormAdc0832::Timer1Timer() {
    // The first box is set before the second conversion starts.
    editCh0_->setText(QString::number(ReadAdcCh0()));
    editCh1_->setText(QString::number(ReadAdcCh1()));
}

}  // namespace inputs::adc0832
