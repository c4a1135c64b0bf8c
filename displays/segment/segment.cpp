/*
 * Multiplexes four typed digits onto the seven-segment module. InitializeModule copies the shared
 * segment codes into SegmentTable. OK converts all four fields, LoadDigits turns them into codes
 * in DigitBuffer, and then the timer starts. On every tick, ShowDigits hands DigitBuffer to
 * SegmentScan for one pass over the digits, and Cancel stops the timer.
 */
#include "displays/segment/segment.h"

#include <QGroupBox>
#include <QPushButton>

#include "boardlink/bus/bus.h"
#include "boardlink/bus/moduleio.h"

namespace displays::segment {

// Until FillSegmentTable runs, every entry is zero, a code that lights no segment, so LoadDigits
// would store blanks.
std::array<std::uint8_t, 10> SegmentTable{};
std::array<std::uint8_t, 4> DigitBuffer{};

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("Form7Segment");
    s.caption = QStringLiteral("7-SEGMENT");
    s.outerWidth = 241;
    s.outerHeight = 179;
    s.port.groupName = QStringLiteral("GroupBoxPort");
    s.port.group = {133, 15, 84, 120};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("Label1");
    s.port.label = {7, 74, 27, 13};
    s.port.lpt1 = {15, 22, 50, 16};
    s.port.lpt2 = {15, 45, 50, 15};
    s.port.delay = {7, 89, 66, 21};
    s.port.delayText = QStringLiteral("01");
    s.modeWord = boardlink::ModeAllOutputs;
    s.timer = boardlink::TimerSettings{1, false};
    return s;
}

// Left edges of the four digit fields and their tab orders among the group's controls
// (the OK button sits between the first and the second).
constexpr int kFieldLefts[4] = {7, 30, 52, 74};
constexpr int kFieldTabOrders[4] = {0, 2, 3, 4};

}  // namespace

void FillSegmentTable() {
    SegmentTable = boardlink::modules::SegmentCodes;
}

void LoadDigits(const std::array<std::int32_t, 4>& digits) {
    // Each digit picks its own table entry: {1, 2, 3, 4} stores SegmentTable[1] into
    // DigitBuffer[0], and so on up to SegmentTable[4] in DigitBuffer[3].
    for (std::size_t k = 0; k < digits.size(); ++k)
        DigitBuffer[k] = SegmentTable[static_cast<std::uint8_t>(digits[k])];
}

void ShowDigits() {
    boardlink::modules::SegmentScan(DigitBuffer);
}

TForm7Segment::TForm7Segment() : DemoForm(Settings()) {
    QGroupBox* group =
        addGroupBox(QStringLiteral("GroupBox2"), QStringLiteral("7-SEGMENT"), {15, 15, 98, 120}, 1);
    // k + 1 numbers the names from 1: field k = 2 is MaskEdit7Segment3, with left edge 52 and tab
    // order 3.
    for (int k = 0; k < 4; ++k) {
        digitFields_[k] = addMaskEdit(QStringLiteral("MaskEdit7Segment%1").arg(k + 1), 1, QStringLiteral("0"),
                                      {kFieldLefts[k], 22, 16, 21}, kFieldTabOrders[k], group);
    }
    // Tab order 1 puts OK after the first field (0), and Cancel's 5 follows the last field (4).
    QPushButton* ok = addButton(QStringLiteral("ButtonOK"), QStringLiteral("OK"), {15, 59, 70, 24}, 1, group);
    QPushButton* cancel =
        addButton(QStringLiteral("ButtonCancel"), QStringLiteral("Cancel"), {15, 89, 70, 23}, 5, group);
    connect(ok, &QPushButton::clicked, this, &TForm7Segment::ButtonOKClick);
    connect(cancel, &QPushButton::clicked, this, &TForm7Segment::ButtonCancelClick);
}

void TForm7Segment::InitializeModule() {
    FillSegmentTable();
}

void TForm7Segment::ButtonOKClick() {
    // All four convert before anything is stored: a bad field leaves the buffer and the timer as they were.
    std::array<std::int32_t, 4> digits{};
    for (std::size_t k = 0; k < digits.size(); ++k) {
        const auto value = ConvertOrComplain(digitFields_[k]->shownText());
        if (!value) return;
        digits[k] = *value;
    }
    LoadDigits(digits);
    // Starting only after LoadDigits means the first scan already shows the new codes.
    ButtonStartClick();
}

void TForm7Segment::ButtonCancelClick() {
    ButtonStopClick();
}

// Each tick is one SegmentScan pass over all four entries of DigitBuffer.
void TForm7Segment::Timer1Timer() {
    ShowDigits();
}

}  // namespace displays::segment
