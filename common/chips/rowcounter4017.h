#pragma once
// 4017-style decade counter with ten decoded outputs.
//
//   RESET  high: output 0 selected, the clock is ignored
//   CLK    rising edge: the next output (9 -> 0)
//   Q0..Q9 exactly one high

namespace board {

class RowCounter4017 {
public:
    RowCounter4017() { reset(); }
    void reset();

    void setReset(bool level);
    void setClock(bool level);

    // The selected output, 0..9.
    int output() const { return count_; }

private:
    bool resetPin_;  // RESET pin level
    bool clock_;     // CLK pin level
    int count_;      // selected output
};

}  // namespace board
