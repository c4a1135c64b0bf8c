#pragma once
// A board as the board process keeps it, and the text control protocol that scripts it.
//
// One command a line, words separated by blanks; every answer ends with a line "ok" or
// "error <why>", after any lines of data. A bad command changes nothing.
//
//   dip <1..4> on|off          DIP switch           dcin <1..4> on|off       DC input
//   key <0..9|A|B> down|up     keypad (press/release are synonyms)
//   knob <0|1> <volts>         CH0 or CH1, 0 to 5 V
//   module auto|<program>      module by program name (led, lcd, dipsw, ... as in led-demo), or follow
//   programs reset                      power cycle       state     every module's state    warnings   the
//   warnings clear-warnings             help
//   record </full/path.vcd>|stop        a waveform of everything the board receives

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "board.h"

namespace board::server {

struct HostedBoard {
    // Started now, on the programs' clock.
    HostedBoard();
    // Started at the given board time.
    explicit HostedBoard(Time started) : board(started) {}

    Board board;
    bool automatic = true;  // the module follows the program that connects
    std::string program;    // the last program that connected
    // Pin changes and reads received from all programs since the board process started.
    std::uint64_t drives = 0;
    std::uint64_t senses = 0;

    // A program said hello: with automatic selection its module is plugged in.
    void programConnected(const std::string& name, Time t);
    // A module by hand, or nothing to follow the programs again (the last one's module at once).
    void chooseModule(std::optional<ModuleKind> kind, Time t);
    // Power cycle; the module stays as chosen (or as the last program's).
    void reset(Time t);

    // The programs' side of the cable, into the recording too while one runs.
    void drive(const PcPins& pins, Time t);
    BoardPins sense(Time t);
    // Records a VCD of everything the board receives, from any number of programs, with a GTKWave
    // save file beside it; a running recording ends first. Gives why not, or nothing.
    std::string startRecording(const std::string& path, Time t);
    void stopRecording(Time t);
    struct Recording;
    std::shared_ptr<Recording> recording;
};

// The short name of a module in the control protocol: the program's name without "-demo".
std::string ControlName(ModuleKind kind);

// Runs one command line; gives the whole answer, each line ending in '\n'.
std::string RunControlCommand(std::string_view line, HostedBoard& hosted, Time now);

}  // namespace board::server
