/*
 * Measures the tone the speaker window makes: with a delay typed and three ticks run, the board's
 * frequency must be about 250 divided by the delay. It must be exactly that when port accesses
 * take no time.
 */
#include "motion/speaker/speaker.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

class SpeakerDemo : public boardtest::EndToEnd<motion::speaker::TFormSpeaker> {};

TEST_F(SpeakerDemo, PitchIsTwoHundredFiftyOverDelay) {
    for (const char* delay : {"10", "01", "05", "99"}) {
        board.reset(port.now());  // forget the pitch of the run before
        open(board::ModuleKind::Speaker);
        type("MaskEditDelay", delay);
        tick(3);
        const double d = QString(delay).toDouble();
        // Each level lasts one write cycle: two sleeps of Delay and seven 1 us accesses.
        EXPECT_DOUBLE_EQ(snap().speaker.frequencyHz, 1e9 / (2 * (2e6 * d + 7e3))) << delay;
        // At Delay 01 a level lasts 2,007,000 ns, so the pitch is about 249.1 Hz, within the 0.4%
        // tolerance around 250.
        EXPECT_NEAR(snap().speaker.frequencyHz, 250 / d, 250 / d * 0.004) << delay;
    }
}

TEST_F(SpeakerDemo, ExactlyTwoHundredFiftyOverDelayWhenAccessesCostNothing) {
    // With accesses costing nothing, a level at Delay 04 is only its two 4 ms sleeps, giving a 16
    // ms period and exactly 62.5 Hz.
    boardlink::InProcessPort free(board::Time{0});
    free.attach(boardlink::Lpt1Address, &board);
    boardlink::SetPortIo(&free);
    plug(board::ModuleKind::Speaker);
    form = boardlink::DemoForm::Create<motion::speaker::TFormSpeaker>();
    type("MaskEditDelay", "04");
    // The timeout is fired directly, without the time advance that tick() adds before each call.
    for (int i = 0; i < 3; ++i) QMetaObject::invokeMethod(form->Timer1(), "timeout");
    EXPECT_DOUBLE_EQ(board.snapshot(free.now()).speaker.frequencyHz, 62.5);
}

}  // namespace
