#pragma once
// A board as the board process keeps it: the model, which program drives it, its recording.
// The control protocol (controlprotocol.h) scripts it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/model/board.h"
#include "board/model/history.h"

namespace board::host {

struct HostedBoard {
    // Started now, on the programs' clock.
    HostedBoard();
    // Started at the given board time.
    explicit HostedBoard(Time started) : board(started), history(board, "LPT1", started) {}

    Board board;
    History history;                     // what the board did lately, with its name
    bool automatic = true;               // the module follows the program that connects
    std::string program;                 // the last program that connected
    std::vector<std::string> connected;  // program connections open now: their names, in order
    int programsConnected() const { return static_cast<int>(connected.size()); }
    // Pin changes and reads received from all programs since the board process started.
    std::uint64_t drives = 0;
    std::uint64_t senses = 0;
    PcPins pins;  // the PC's pins as a program last drove them; a board power cycle leaves them
    // Opens another board in this process; gives why not. The control protocol's `open lpt2` asks
    // it on the serving thread, with this board's lock held.
    std::function<std::string(std::uint16_t base)> openBoard;

    // A program said hello: with automatic selection its module is plugged in. Gives the
    // connection's index in the history, for history.actAs.
    std::uint16_t programConnected(const std::string& name, Time t);
    // A module by hand, or nothing to follow the programs again (the last one's module at once).
    void chooseModule(std::optional<ModuleKind> kind, Time t);
    // Plugs the module a program asked for, and goes on as before: following the programs that
    // connect, or keeping a module chosen by hand until another is chosen.
    void plugForProgram(ModuleKind kind, Time t);
    // Power cycle; the module stays as chosen (or as the last program's).
    void reset(Time t);

    // The programs' side of the cable, into the recording too while one runs.
    void drive(const PcPins& pins, Time t);
    BoardPins sense(Time t);
    // Records a VCD of everything the board receives, from any number of programs, with a GTKWave
    // save file beside it; a running recording ends once the new one can start. Both are regular
    // files; the VCD starts with the pins and the PPI as they are. Gives why not, or nothing. A
    // write error ends the recording with a warning.
    std::string startRecording(const std::string& path, Time t);
    // Ends the recording; why, when its last writes failed.
    std::string stopRecording(Time t);
    struct Recording;
    std::shared_ptr<Recording> recording;
};

}  // namespace board::host
