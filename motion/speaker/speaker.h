#pragma once
// speaker-demo: sounds the speaker on port A bit 5 by toggling it in bursts, one burst per timer
// tick from start-up on. Every level lasts one bus write cycle, so the Delay sets the pitch.

#include <cstdint>

#include "boardlink/frame/form.h"

namespace motion::speaker {

inline constexpr std::uint8_t kSpeakerBit = 0x20;
// Odd, so a burst ends on the level it began with.
inline constexpr int kBurstWrites = 11;

// One burst: eleven writes to port A alternating 0x20 and 0x00, beginning and ending with 0x20.
void SoundBurst();

class TFormSpeaker : public boardlink::DemoForm {
    Q_OBJECT
public:
    TFormSpeaker();

    void Timer1Timer() override;
};

}  // namespace motion::speaker
