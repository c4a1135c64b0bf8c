#include "motion/speaker/speaker.h"

#include "boardlink/bus/bus.h"

namespace motion::speaker {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormSpeaker");
    s.caption = QStringLiteral("SPEAKER");
    s.outerWidth = 177;
    s.outerHeight = 187;
    s.port.groupName = QStringLiteral("GroupBoxPort");
    s.port.group = {41, 15, 88, 122};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("Delay");
    s.port.label = {7, 74, 27, 13};
    s.port.lpt1 = {15, 22, 58, 16};
    s.port.lpt2 = {15, 45, 58, 15};
    s.port.delay = {15, 89, 61, 21};
    s.port.delayText = QStringLiteral("10");
    s.modeWord = boardlink::ModeAllOutputs;
    s.timer = boardlink::TimerSettings{2, true};
    return s;
}

}  // namespace

void SoundBurst() {
    // The level starts off each burst at 0x00, as the mode word leaves port A, so the very first
    // write already makes an edge; nothing carries the level from one burst to the next.
    std::uint8_t level = 0x00;
    for (int i = 0; i < kBurstWrites; ++i) {
        level = static_cast<std::uint8_t>(~level & kSpeakerBit);
        boardlink::WritePort(level, boardlink::PortA);
    }
}

// The LPT buttons move the tone like in every other program.
TFormSpeaker::TFormSpeaker() : DemoForm(Settings()) {}

void TFormSpeaker::Timer1Timer() {
    SoundBurst();
}

}  // namespace motion::speaker
