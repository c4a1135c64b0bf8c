#pragma once
// The fifteen programs' windows, for typed tests over all of them.

// The programs' headers first: adc0832.h is also a chip of the board.
#include "displays/dotled/dotled.h"
#include "displays/lcd/lcd.h"
#include "displays/segment/segment.h"
#include "inputs/adc0832/adc0832.h"
#include "inputs/dcin/dcin.h"
#include "inputs/dipsw/dipsw.h"
#include "inputs/scankey/scankey.h"
#include "motion/control/control.h"
#include "motion/onoff/onoff.h"
#include "motion/speaker/speaker.h"
#include "motion/stepping/stepping.h"
#include "outputs/dac/dac.h"
#include "outputs/led/led.h"
#include "outputs/relay/relay.h"
#include "outputs/ssrac/ssrac.h"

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
