/*
 * Builds the DAC demo window and sends a typed number to port A. Settings() gives DemoForm the
 * caption, size, port group with its LPT1/LPT2 choices and delay field, and the mode word. The
 * constructor then adds the Data label, the Data mask edit and the OK button. On OK, the text
 * shown in Data goes through ConvertOrComplain, and only a value that converts is written.
 */
#include "outputs/dac/dac.h"

#include <QPushButton>

#include "boardlink/bus/bus.h"

namespace outputs::dac {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormDac");
    s.caption = QStringLiteral("DAC");
    s.outerWidth = 233;
    s.outerHeight = 187;
    s.port.groupName = QStringLiteral("GroupBox1");
    s.port.group = {118, 15, 82, 120};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("Label1");
    s.port.label = {7, 74, 27, 13};
    s.port.lpt1 = {7, 22, 46, 16};
    s.port.lpt2 = {7, 45, 46, 15};
    s.port.delay = {7, 89, 61, 21};
    s.modeWord = boardlink::ModeAllOutputs;
    return s;
}

}  // namespace

TFormDac::TFormDac() : DemoForm(Settings()) {
    addLabel(QStringLiteral("Data"), QStringLiteral("Data"), {22, 14, 23, 13});
    data_ = addMaskEdit(QStringLiteral("MaskEditData"), 3, QStringLiteral("  0"), {22, 37, 68, 21}, 2);
    QPushButton* ok = addButton(QStringLiteral("ButtonOK"), QStringLiteral("OK"), {22, 74, 69, 23}, 1);
    // data_ is set before the click handler is connected, so ButtonOKClick always finds the edit.
    connect(ok, &QPushButton::clicked, this, &TFormDac::ButtonOKClick);
}

// When ConvertOrComplain gives no value, the handler returns without writing anything.
void TFormDac::ButtonOKClick() {
    // Numbers above 255 wrap: only the low 8 bits reach the converter.
    if (auto n = ConvertOrComplain(data_->shownText()))
        boardlink::WritePort(static_cast<unsigned>(*n), boardlink::PortA);
}

}  // namespace outputs::dac
