#pragma once
// The fifteen programs' windows, for typed tests over all of them.

// The programs' headers first: adc0832.h is also a chip of the board.
#include "adc0832.h"
#include "control.h"
#include "dac.h"
#include "dcin.h"
#include "dipsw.h"
#include "dotled.h"
#include "lcd.h"
#include "led.h"
#include "onoff.h"
#include "relay.h"
#include "scankey.h"
#include "segment.h"
#include "speaker.h"
#include "ssrac.h"
#include "stepping.h"

#include <gtest/gtest.h>

namespace testsupport {

using AllWindows =
    ::testing::Types<outputs::led::TFormLed, outputs::ssrac::TFormSsrac, outputs::relay::TFormRelay,
                     outputs::dac::TFormDac, displays::segment::TForm7Segment, displays::dotled::TFormDotled,
                     displays::lcd::TFormLcd, inputs::dipsw::TFormDipswitch, inputs::dcin::TFormDcin,
                     inputs::scankey::TFormScankey, inputs::adc0832::TFormAdc0832, motion::onoff::TFormOnoff,
                     motion::control::TFormControl, motion::stepping::TFormStepping,
                     motion::speaker::TFormSpeaker>;

}  // namespace testsupport
