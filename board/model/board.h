#pragma once
// The VANTIX-5 board: the cable's bus decoder, the 8255 and the one module on the module cable.
// Everything happens at the times the PC's accesses and the inputs carry; the board reads no clock.
// Board time never goes back: a time behind the latest one the board was given (another
// connection's stamp a little behind, a replayed input) counts as that latest time, so the chips,
// the modules and the history see time only standing or moving on.

#include <array>
#include <memory>

#include "board/model/busobserver.h"
#include "board/model/modulekind.h"
#include "board/model/modules.h"
#include "board/model/snapshot.h"
#include "board/model/warnings.h"
#include "common/chips/busdecoder.h"
#include "common/chips/cable.h"
#include "common/chips/ppi8255.h"

namespace board {

class Board : public CableEnd {
public:
    // started: when the board started, in board time; warnings carry the time since, and board
    // time starts there (a stamp from before counts as at the start).
    explicit Board(Time started = {});
    ~Board() override;
    // A copy in the same state that nobody watches: its warnings are its own.
    std::unique_ptr<Board> clone() const;
    // Bytes the board holds, its modules and warnings included.
    std::size_t bytes() const;
    // Tells observer (or nobody) of every bus cycle and change from now on.
    void watch(BusObserver* observer) { observer_ = observer; }

    // Power cycle at time t: PPI to inputs, every module at power-on, inputs at rest, warnings cleared.
    void reset(Time t);

    void drive(const PcPins& pins, Time t) override;
    BoardPins sense(Time t) override;

    // Plugs a module into the PPI at time t. Plugging another one powers it up afresh;
    // plugging the connected one again changes nothing.
    void select(ModuleKind kind, Time t);
    ModuleKind module() const { return active_; }
    // The module plugged in, as the bus monitor asks it what an operation meant.
    const Module& plugged() const { return active(); }
    // The PPI's lines as the module cable carries them now.
    PpiLines lines() const;
    // The last write to the PPI: the lines before and after it.
    const LineChange& lastWrite() const { return lastWrite_; }

    // User inputs, at time t (a watcher records them).
    void setDipSwitch(int index, bool on, Time t);  // switch 1..4 as index 0..3
    void setDcInput(int index, bool on, Time t);    // input 1..4 as index 0..3
    bool setKey(char key, bool down, Time t);       // false when there is no such key
    void setKnob(int channel, double volts, Time t);

    Snapshot snapshot(Time now) const;
    const Ppi8255& ppi() const { return ppi_; }
    const WarningLog& warnings() const { return warnings_; }
    void clearWarnings() { warnings_.clear(); }
    // A warning from outside the model: the board process's own troubles (a recording that failed).
    void addWarning(Time t, std::string text) { warnings_.add(enter(t), std::move(text)); }
    // The latest time the board was given.
    Time latest() const { return latest_; }

private:
    // Where every time enters the board: the time itself, or the latest one when it lies behind.
    Time enter(Time t) { return latest_ = std::max(latest_, t); }
    void powerOn();
    Module& active() const { return *modules_[static_cast<int>(active_)]; }
    template <class T>
    T& moduleOf(ModuleKind kind) const {
        return static_cast<T&>(*modules_[static_cast<int>(kind)]);
    }
    PinLevels pinLevels() const;
    // Says once per cause (until the next mode word or reset) that a write to an input port
    // drives nothing.
    void checkInputWrite(unsigned address, std::uint8_t value, Time t);

    Ppi8255 ppi_;
    WarningLog warnings_;
    std::array<std::unique_ptr<Module>, kModuleCount> modules_;
    ModuleKind active_;
    BusDecoder decoder_;                    // holds the PC's pins as last driven
    bool modeWritten_ = false;              // a mode word came since the last reset
    std::array<bool, 3> inputWriteSaid_{};  // port A, B, C: the warning for this mode is out
    BusObserver* observer_ = nullptr;
    LineChange lastWrite_;
    Time latest_;
};

}  // namespace board
