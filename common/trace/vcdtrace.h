#pragma once
// Waveform traces: the printer-port pins and the PPI ports behind them as a VCD file, for GTKWave
// to show and sigrok to decode.
//
//   scope vantix.lpt   d0..d7      data pins 2..9
//                      nstrobe nautofd ninit nselectin       control pins 1, 14, 16, 17 (levels)
//                      nerror select paperout nack busy      status pins 15, 13, 12, 10, 11 (levels)
//   scope vantix.ppi   pa0..pa7 pb0..pb7 pc0..pc7            PPI port pins
//
// Every wire is one bit wide: sigrok's VCD input drops a whole file that holds a vector. The PPI
// wires come from feeding the pins through the board's bus decoder and 8255: an output bit shows
// the PPI's latch, an input bit the level the PC last read from it (before that, its level at the
// start of the recording, or 1, undriven, when that is not known).
// Time is in microseconds from the start of the recording; changes that fall into the microsecond
// of the previous ones go one microsecond later, so that no strobe pulse is lost.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "common/chips/busdecoder.h"
#include "common/chips/cable.h"
#include "common/chips/ppi8255.h"

namespace boardlink {

// Levels of every wire in the file. Control and status as in board::PcPins / board::BoardPins.
struct VcdLevels {
    std::uint8_t data = 0x00;
    std::uint8_t control = 0x0F;
    std::uint8_t status = 0xF8;
    std::array<std::uint8_t, 3> ppi{0xFF, 0xFF, 0xFF};
    friend bool operator==(const VcdLevels&, const VcdLevels&) = default;
};

// Writes the VCD of one printer port from pin-level accesses with their timestamps: what a program's
// tracer sees, or what the board process receives from any number of programs.
class VcdRecorder {
public:
    // Writes the header and every wire's level at #0: the PC's pins as given, the board's released,
    // the PPI as given (a recording that starts on a running board) or at power-on, and its input
    // bits at the levels on its port pins (PA, PB, PC; outputs ignored). start is the time #0 stands
    // for; the comment, if any, goes into the header.
    VcdRecorder(std::ostream& sink, board::Time start, std::string_view comment = {},
                const board::PcPins& pins = {}, const board::Ppi8255* ppi = nullptr,
                const std::array<std::uint8_t, 3>& inputs = {0xFF, 0xFF, 0xFF});
    ~VcdRecorder();
    VcdRecorder(const VcdRecorder&) = delete;
    VcdRecorder& operator=(const VcdRecorder&) = delete;

    // The PC put these levels on its pins.
    void drive(const board::PcPins& pins, board::Time t);
    // The board's side of the cable, all of it (the board process knows it).
    void sense(const board::BoardPins& pins, board::Time t);
    // The status pins as a read of the status register showed them (bits 3..7 at their positions).
    void senseStatus(std::uint8_t pins, board::Time t);
    // The control lines' levels as a read of the control register showed them.
    void senseControl(std::uint8_t levels, board::Time t);

    // Ends the recording at time t: a last time stamp gives the final levels their length.
    void finish(board::Time t);

    const VcdLevels& levels() const { return shown_; }
    void flush() { sink_.flush(); }

private:
    // What the PC read during a read cycle tells the levels of the selected port's input bits.
    void learnInputs(std::uint8_t nibbles);
    VcdLevels current() const;
    void record(board::Time t);

    std::ostream& sink_;
    board::Time start_;
    std::int64_t lastUs_ = 0;             // time of the last change written
    board::BusDecoder decoder_;           // as the board has it; holds the PC's pins as last driven
    board::Ppi8255 ppi_;                  // the board's 8255, fed through the decoder
    std::uint8_t boardControl_;           // the board's pull on the control lines (1 = released)
    std::uint8_t status_;                 // status pin levels
    std::array<std::uint8_t, 3> inputs_;  // PPI input levels last read, per port
    VcdLevels shown_;                     // levels as the file has them now
};

// True for a trace file name that asks for a waveform (".vcd", any case).
bool IsVcdFileName(std::string_view name);
// The GTKWave save file that goes beside a VCD: name.vcd -> name.gtkw.
std::string GtkwaveSaveName(std::string_view vcdName);
// Writes the GTKWave save file: the wires grouped and gathered into buses (d[7:0], pa[7:0], ...).
void WriteGtkwaveSave(std::ostream& sink, std::string_view vcdPath);

}  // namespace boardlink
