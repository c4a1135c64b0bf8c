#pragma once
// The painted parts of the board window: the PPI port indicator and one widget per output module.
// Each takes plain values from a snapshot and repaints only when what it shows has changed.

#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>

#include "board/model/snapshot.h"
#include "common/chips/boardtime.h"
#include "common/chips/ppi8255.h"

namespace board::view {

// How lit a multiplexed lamp looks, 0..kGlowLevels, from its on-time relative to the display's
// brightest lamp (the board's own measure, the one `state` reads): the scan's digits glow fully,
// a ghost dimly. Quantising keeps a steady scan from repainting on every small change.
inline constexpr int kGlowLevels = 32;
int GlowLevel(float level);
// Takes a new level for a lamp on show unless it is only a step away from the shown one (the
// jitter of a steady scan); going dark or lighting up always shows. Whether the lamp changed.
bool SettleGlow(std::uint8_t& shown, int level);

class PortIndicator : public QWidget {
public:
    explicit PortIndicator(QWidget* parent = nullptr);
    void setPorts(std::uint8_t modeWord, const std::array<std::uint8_t, 3>& levels,
                  const std::array<std::uint8_t, 3>& outputs);
    // Centre of the lamp of bit 0..7 of port 0..2 (PA, PB, PC).
    QPoint lampCenter(int port, int bit) const;
    QSize sizeHint() const override { return {560, 100}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double lampPitch() const;
    std::uint8_t modeWord_ = Ppi8255::kPowerOnMode;
    std::array<std::uint8_t, 3> levels_{};
    std::array<std::uint8_t, 3> outputs_{};
    QString modeText_;
};

// A row of lamps with a caption under each: the LED bank, the AC switches' lamps.
class LampRow : public QWidget {
public:
    LampRow(QStringList labels, QColor lit, QWidget* parent = nullptr);
    void setLit(int index, bool on);
    QPoint lampCenter(int index) const;
    QSize sizeHint() const override { return {static_cast<int>(labels_.size()) * 64, 110}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList labels_;
    QColor lit_;
    std::array<bool, 8> on_{};
};

class RelayWidget : public QWidget {
public:
    explicit RelayWidget(QWidget* parent = nullptr);
    void setEnergised(bool energised);
    QSize sizeHint() const override { return {320, 160}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool energised_ = false;
};

class DacMeter : public QWidget {
public:
    explicit DacMeter(QWidget* parent = nullptr);
    void setOutput(std::uint8_t code, double volts);
    QSize sizeHint() const override { return {420, 150}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::uint8_t code_ = 0;
    double volts_ = 0.0;
    QString voltsText_;
    QString codeText_;
};

class SegmentDisplay : public QWidget {
public:
    explicit SegmentDisplay(QWidget* parent = nullptr);
    void setSegments(const std::array<std::array<Lamp, 8>, 4>& segments);
    QSize sizeHint() const override { return {440, 180}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    std::array<std::array<std::uint8_t, 8>, 4> glow_{};
    std::array<QPolygonF, 7> shapes_;  // a..g of the leftmost digit; the others are shifted
    QPointF dp_;
    double digitPitch_ = 0.0;
    double dpRadius_ = 0.0;
};

class DotMatrixDisplay : public QWidget {
public:
    explicit DotMatrixDisplay(QWidget* parent = nullptr);
    void setDots(const std::array<std::array<Lamp, 16>, 7>& dots);
    QPoint dotCenter(int row, int column) const;
    QSize sizeHint() const override { return {560, 260}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double pitch() const;
    std::array<std::array<std::uint8_t, 16>, 7> glow_{};
};

class LcdDisplay : public QWidget {
public:
    explicit LcdDisplay(QWidget* parent = nullptr);
    void setLcd(const LcdView& lcd);
    // The rectangle of dot (row 0..7, column 0..4) of the character cell at line, column.
    QRect dotRect(int line, int column, int dotRow, int dotColumn) const;
    QSize sizeHint() const override { return {620, 170}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int dotSize() const;
    QPoint cellOrigin(int line, int column) const;
    LcdView lcd_;
};

// The DC motor's shaft with a mark on it, turned by the speed over the snapshots' board time.
class MotorWidget : public QWidget {
public:
    static constexpr double kTurnsPerSecondAtFullSpeed = 1.5;  // drawn, not the real motor's

    explicit MotorWidget(QWidget* parent = nullptr);
    void setMotor(const MotorView& motor, Time t);
    double shaftAngle() const { return angle_; }
    QSize sizeHint() const override { return {360, 220}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    MotorView motor_;
    double angle_ = 0.0;  // degrees, clockwise
    Time last_{};
    bool started_ = false;
    QString text_;
};

class StepperWidget : public QWidget {
public:
    explicit StepperWidget(QWidget* parent = nullptr);
    void setStepper(const StepperView& stepper);
    const QString& text() const { return text_; }
    QSize sizeHint() const override { return {420, 240}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    StepperView stepper_;
    QString text_;
};

class SpeakerWidget : public QWidget {
public:
    explicit SpeakerWidget(QWidget* parent = nullptr);
    void setSpeaker(const SpeakerView& speaker);
    QSize sizeHint() const override { return {360, 200}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SpeakerView speaker_;
    QString text_;
};

}  // namespace board::view
