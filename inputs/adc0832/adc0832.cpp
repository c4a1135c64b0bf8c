/*
 * Builds the window that, on each timer tick, converts channel 0 and then channel 1 of the serial
 * converter and puts each result in its own box. Settings fixes the layout, the mode word
 * ModeUpperCInput and a 100 ms timer. InitializeModule deselects the converter before any tick
 * runs. The bit-by-bit exchange with the chip is done by the module routine AdcConvert, which both
 * read functions call with the channel number.
 */
#include "inputs/adc0832/adc0832.h"

#include <QGroupBox>
#include <QLineEdit>

#include "boardlink/bus/bus.h"
#include "boardlink/bus/inputread.h"
#include "boardlink/bus/moduleio.h"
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

}  // namespace

// The 1 ms pause follows channel 0 only, so within a tick it falls between the two conversions and
// not after the second.
std::uint8_t ReadAdcCh0() {
    const std::uint8_t result = boardlink::modules::AdcConvert(0);
    boardlink::CurrentPortIo().sleep(1);
    return result;
}

std::uint8_t ReadAdcCh1() {
    return boardlink::modules::AdcConvert(1);
}

// The two edit boxes sit inside the ADC0832 group, next to the timer buttons that start and stop
// the ticks.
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

// Each tick overwrites both boxes with the decimal text of the byte, so a result of 200 shows as
// "200".
void TFormAdc0832::Timer1Timer() {
    // The first box is set before the second conversion starts.
    editCh0_->setText(QString::number(ReadAdcCh0()));
    editCh1_->setText(QString::number(ReadAdcCh1()));
}

}  // namespace inputs::adc0832
