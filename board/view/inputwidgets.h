#pragma once
// The board's inputs as the user works them: a bank of four toggles (DIP switches, DC inputs),
// the 3 x 4 keypad whose keys stay down while held, and the two converter knobs. Each shows the
// board's state from the snapshots and signals what the user does.

#include <QWidget>
#include <array>
#include <bitset>
#include <optional>

class QDial;
class QLabel;

namespace board::view {

// The position of a key in kKeypadLayout.
std::optional<int> KeypadPosition(char key);

// A key is down while the mouse or the keyboard holds it; only the first press and the last
// release change it.
class KeyHolds {
public:
    enum Source { Mouse, Keyboard };
    // Whether the key's state changed (then signal it).
    bool press(Source source, int position);
    bool release(Source source, int position);
    // Lets go of every key the source holds; returns the positions that went up.
    std::bitset<12> releaseAll(Source source);
    bool down(int position) const { return held_[Mouse][position] || held_[Keyboard][position]; }

private:
    std::array<std::bitset<12>, 2> held_;
};

class ToggleBank : public QWidget {
    Q_OBJECT
public:
    enum class Look { DipSwitch, Toggle };
    ToggleBank(Look look, QWidget* parent = nullptr);
    void setStates(const std::array<bool, 4>& on);
    bool isOn(int index) const { return on_[index]; }
    QRect switchRect(int index) const;
    QSize sizeHint() const override { return {360, 160}; }

signals:
    void toggled(int index, bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Look look_;
    std::array<bool, 4> on_{};
};

class KeypadWidget : public QWidget {
    Q_OBJECT
public:
    explicit KeypadWidget(QWidget* parent = nullptr);
    void setDown(const std::array<bool, 12>& down);
    QRect keyRect(int position) const;
    QSize sizeHint() const override { return {260, 300}; }

signals:
    void pressed(int position);
    void released(int position);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::array<bool, 12> down_{};
    int mouseKey_ = -1;  // the key the mouse holds, -1 for none
};

// A knob's caption: "CH1 (chip CH0)", and the volts under it, for the chip's channel 0.
QString KnobCaption(int channel, double volts);

class KnobPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStepsPerVolt = 100;

    explicit KnobPanel(QWidget* parent = nullptr);
    void setVolts(const std::array<double, 2>& volts);
    QDial* dial(int channel) const { return dials_[channel]; }
    QLabel* label(int channel) const { return labels_[channel]; }

signals:
    void knobChanged(int channel, double volts);

private:
    void showVolts(int channel, double volts);

    std::array<QDial*, 2> dials_{};
    std::array<QLabel*, 2> labels_{};
};

}  // namespace board::view
