/*
 * Paints the board's output modules and the PPI port indicator from snapshot data. Each widget
 * keeps the last state it was given, compares a new one against it in its setter and calls
 * update() only on a change, so unchanged snapshots cost no painting; paintEvent then draws from
 * the stored state alone. Segment and dot-matrix lamps quantise brightness to kGlowLevels steps
 * with GlowLevel and damp one-step flicker with SettleGlow before storing it. Each widget sets
 * WA_OpaquePaintEvent, and its paintEvent fills its whole rect first.
 */
#include "board/view/modulewidgets.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "board/view/lcdfont.h"
#include "common/chips/supply.h"

namespace board::view {

namespace {

const QColor kPanel(24, 28, 32);
const QColor kText(220, 224, 228);
const QColor kDimText(140, 146, 152);
const QColor kRedOn(255, 48, 40);
const QColor kRedOff(70, 22, 20);
const QColor kGreenOn(60, 230, 90);
const QColor kGreenOff(18, 64, 28);

// Linear blend in integer steps: level 0 gives off exactly, level kGlowLevels gives on exactly,
// and the division truncates toward off.
QColor Mix(const QColor& off, const QColor& on, int level) {
    const auto mix = [level](int a, int b) { return a + (b - a) * level / kGlowLevels; };
    return QColor(mix(off.red(), on.red()), mix(off.green(), on.green()), mix(off.blue(), on.blue()));
}

void FillPanel(QWidget* w, QPainter& p) {
    p.fillRect(w->rect(), kPanel);
}

void DrawLamp(QPainter& p, QPoint center, int radius, const QColor& color) {
    p.setPen(QPen(QColor(10, 10, 10), 1));
    p.setBrush(color);
    p.drawEllipse(center, radius, radius);
}

// A round part (the motor's housing, the speaker's frame) filling the widget above a line of text.
struct Round {
    QPointF center;
    double radius;
};
// Also sets antialiasing and fills the panel, so callers start on a clean background. The radius
// is the lesser of half the width and half the height less 40 px for the text line, minus an 8 px
// margin, the circle's top 8 px down. E.g. 260 x 180: r = min(130, 70) - 8 = 62, centre (130, 70).
Round DrawRoundPart(QWidget* w, QPainter& p, const QColor& fill) {
    p.setRenderHint(QPainter::Antialiasing);
    FillPanel(w, p);
    const double r = std::min(w->width() / 2.0, (w->height() - 40) / 2.0) - 8;
    const QPointF c(w->width() / 2.0, 8 + r);
    p.setPen(QPen(kDimText, 2));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    return {c, r};
}

// A horizontal or vertical segment as a long hexagon from (x, y), length along its axis.
QPolygonF Segment(double x, double y, double length, double thickness, bool vertical) {
    // Both ends are points on the axis, slanted in by half the thickness, so neighbouring segments
    // meet at mitred tips.
    const double h = thickness / 2;
    QPolygonF poly;
    if (vertical)
        poly << QPointF(x, y) << QPointF(x + h, y + h) << QPointF(x + h, y + length - h)
             << QPointF(x, y + length) << QPointF(x - h, y + length - h) << QPointF(x - h, y + h);
    else
        poly << QPointF(x, y) << QPointF(x + h, y - h) << QPointF(x + length - h, y - h)
             << QPointF(x + length, y) << QPointF(x + length - h, y + h) << QPointF(x + h, y + h);
    return poly;
}

}  // namespace

// Stores level into shown and returns true when the drawn brightness must change. A one-step
// change between two nonzero levels counts as flicker and is dropped, so a lamp wavering between 5
// and 6 stays at 5; going to or from 0 always gets through.
bool SettleGlow(std::uint8_t& shown, int level) {
    const bool flicker = level != 0 && shown != 0 && std::abs(level - shown) <= 1;
    if (level == shown || flicker) return false;
    shown = static_cast<std::uint8_t>(level);
    return true;
}

// Any positive brightness, however faint, gives at least 1, so a lamp that is lit never shows
// fully off; values above 1 clamp to kGlowLevels. Written as !(level > 0) so NaN also gives 0.
int GlowLevel(float level) {
    if (!(level > 0.0f)) return 0;
    return std::clamp(static_cast<int>(std::lround(level * kGlowLevels)), 1, kGlowLevels);
}

// ---------------------------------------------------------------------------------------------

PortIndicator::PortIndicator(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(400, sizeHint().height());
    // Starts with the power-on mode word, every line high and none driven, so all 24 lamps show
    // bright green before the first snapshot.
    setPorts(Ppi8255::kPowerOnMode, {0xFF, 0xFF, 0xFF}, {});
}

void PortIndicator::setPorts(std::uint8_t modeWord, const std::array<std::uint8_t, 3>& levels,
                             const std::array<std::uint8_t, 3>& outputs) {
    // The empty modeText_ forces the constructor's first call through even if the arguments equal
    // the members' initial values.
    if (modeWord == modeWord_ && levels == levels_ && outputs == outputs_ && !modeText_.isEmpty()) return;
    const bool modeChanged = modeWord != modeWord_ || modeText_.isEmpty();
    if (modeChanged) {
        // A set input bit makes that port or half read "in".
        const auto dir = [modeWord](std::uint8_t input) { return modeWord & input ? "in" : "out"; };
        // Two hex digits, zero-padded: 0x0A prints as "mode word 0x0a".
        modeText_ = QStringLiteral("mode word 0x%1").arg(modeWord, 2, 16, QLatin1Char('0'));
        // Mode-select bits only add a note to the text; the lamps are drawn the same way.
        if (modeWord & Ppi8255::kModeSelectBits) modeText_ += QStringLiteral(" (modes 1, 2 run as mode 0)");
        modeText_ +=
            QStringLiteral("\nA %1   B %2   C upper %3   C lower %4")
                .arg(QLatin1String(dir(Ppi8255::kPortAInput)), QLatin1String(dir(Ppi8255::kPortBInput)),
                     QLatin1String(dir(Ppi8255::kPortCUpperInput)),
                     QLatin1String(dir(Ppi8255::kPortCLowerInput)));
    }
    modeWord_ = modeWord;
    levels_ = levels;
    outputs_ = outputs;
    // While a program scans, only the lamps change: their area is all that is painted again.
    if (modeChanged)
        update();
    else
        update(QRect(lampCenter(0, 7) - QPoint(10, 10), lampCenter(2, 0) + QPoint(10, 10)));
}

// The lamps close up on a narrow board, so the mode text keeps its room.
double PortIndicator::lampPitch() const {
    // Width 500 gives (500 - 300) / 10 = 20 and width 560 gives 26; outside that range the pitch
    // stays at 20 or 26.
    return std::clamp((width() - 300) / 10.0, 20.0, 26.0);
}

QPoint PortIndicator::lampCenter(int port, int bit) const {
    const double pitch = lampPitch();
    // Bit 7 is leftmost; ports sit 22 px apart from y 28. E.g. pitch 26: PA bit 7 at (57, 28), bit
    // 0 at (239, 28).
    return QPointF(44 + pitch / 2 + (7 - bit) * pitch, 28 + port * 22).toPoint();
}

void PortIndicator::paintEvent(QPaintEvent*) {
    static const QString kNames[3] = {QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PC")};
    static const QString kBits[8] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                     QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                     QStringLiteral("6"), QStringLiteral("7")};
    static const QString kLegend = QStringLiteral("red: driven by the PPI, green: input");
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    FillPanel(this, p);
    p.setPen(kDimText);
    for (int bit = 0; bit < 8; ++bit) {
        const QPoint c = lampCenter(0, bit);
        p.drawText(QRect(c.x() - 10, 2, 20, 14), Qt::AlignCenter, kBits[bit]);
    }
    for (int port = 0; port < 3; ++port) {
        p.setPen(kText);
        p.drawText(QRect(8, lampCenter(port, 0).y() - 9, 30, 18), Qt::AlignVCenter, kNames[port]);
        for (int bit = 0; bit < 8; ++bit) {
            const bool high = (levels_[port] >> bit) & 1;
            const bool driven = (outputs_[port] >> bit) & 1;
            // Red shades for bits the PPI drives, green for inputs, the bright shade when the
            // level is high.
            const QColor& color = driven ? (high ? kRedOn : kRedOff) : (high ? kGreenOn : kGreenOff);
            DrawLamp(p, lampCenter(port, bit), static_cast<int>(lampPitch() * 0.31), color);
        }
    }
    // The text starts 20 px right of the rightmost lamp, so it moves with lampPitch.
    const int textX = lampCenter(0, 0).x() + 20;
    p.setPen(kText);
    p.drawText(QRect(textX, 4, width() - textX - 6, 58), Qt::AlignVCenter | Qt::TextWordWrap, modeText_);
    p.setPen(kDimText);
    p.drawText(QRect(textX, 62, width() - textX - 6, 36), Qt::AlignVCenter | Qt::TextWordWrap, kLegend);
}

// ---------------------------------------------------------------------------------------------

LampRow::LampRow(QStringList labels, QColor lit, QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)), lit_(lit) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // 44 px of width per lamp at least.
    setMinimumSize(labels_.size() * 44, 90);
}

void LampRow::setLit(int index, bool on) {
    if (on_[index] == on) return;
    on_[index] = on;
    update();
}

QPoint LampRow::lampCenter(int index) const {
    const int n = static_cast<int>(labels_.size());
    // Lamps centre in n equal columns at 2/5 of the height: 8 labels across 400 px put lamp 0 at x
    // 25 and lamp 7 at x 375.
    return {width() * (2 * index + 1) / (2 * n), height() * 2 / 5};
}

void LampRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    FillPanel(this, p);
    const int n = static_cast<int>(labels_.size());
    // 30% of a column, at most a quarter of the height, never under 6 px.
    const int radius = std::max(6, std::min(width() / n * 3 / 10, height() / 4));
    // An unlit lamp is the panel colour blended seven glow steps toward the lit colour, so the
    // lamp stays visible while dark.
    const QColor off = Mix(kPanel, lit_, 7);
    for (int i = 0; i < n; ++i) {
        const QPoint c = lampCenter(i);
        DrawLamp(p, c, radius, on_[i] ? lit_ : off);
        p.setPen(kText);
        p.drawText(QRect(c.x() - 40, c.y() + radius + 6, 80, 20), Qt::AlignCenter, labels_[i]);
    }
}

// ---------------------------------------------------------------------------------------------

RelayWidget::RelayWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(260, 140);
}

void RelayWidget::setEnergised(bool energised) {
    if (energised_ == energised) return;
    energised_ = energised;
    update();
}

void RelayWidget::paintEvent(QPaintEvent*) {
    static const QString kCoil = QStringLiteral("coil");
    static const QString kCom = QStringLiteral("COM");
    static const QString kNo = QStringLiteral("NO");
    static const QString kNc = QStringLiteral("NC");
    static const QString kOn = QStringLiteral("energised: COM to NO");
    static const QString kOff = QStringLiteral("released: COM to NC");
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    FillPanel(this, p);
    const int cx = width() / 2;
    const int cy = height() / 2 - 10;
    const QRect coil(cx - 130, cy - 30, 90, 60);
    p.setPen(QPen(kText, 2));
    p.setBrush(energised_ ? QColor(230, 140, 30) : QColor(60, 44, 24));
    p.drawRect(coil);
    p.drawText(coil, Qt::AlignCenter, kCoil);

    // COM sits right of the coil, NO above-right and NC below-right of it.
    const QPointF com(cx + 10, cy), no(cx + 110, cy - 36), nc(cx + 110, cy + 36);
    p.setBrush(kText);
    for (const QPointF& pt : {com, no, nc}) p.drawEllipse(pt, 5, 5);
    p.drawText(QRectF(com.x() - 40, com.y() - 9, 34, 18), Qt::AlignRight | Qt::AlignVCenter, kCom);
    p.drawText(QRectF(no.x() + 10, no.y() - 9, 40, 18), Qt::AlignVCenter, kNo);
    p.drawText(QRectF(nc.x() + 10, nc.y() - 9, 40, 18), Qt::AlignVCenter, kNc);
    p.setPen(QPen(energised_ ? QColor(255, 200, 60) : kText, 4, Qt::SolidLine, Qt::RoundCap));
    // The arm runs COM to NO while energised, COM to NC otherwise.
    p.drawLine(com, energised_ ? no : nc);
    p.setPen(energised_ ? QColor(255, 200, 60) : kDimText);
    p.drawText(QRect(0, height() - 34, width(), 24), Qt::AlignCenter, energised_ ? kOn : kOff);
}

// ---------------------------------------------------------------------------------------------

DacMeter::DacMeter(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(300, 130);
    // With code_ at 1 the following setOutput(0, 0.0) can't take its early return, so the texts
    // get built.
    code_ = 1;
    setOutput(0, 0.0);
}

void DacMeter::setOutput(std::uint8_t code, double volts) {
    if (code == code_ && volts == volts_) return;
    code_ = code;
    volts_ = volts;
    voltsText_ = QStringLiteral("%1 V").arg(volts, 0, 'f', 2);
    // Code 10 reads "code 10 (0x0a)".
    codeText_ = QStringLiteral("code %1 (0x%2)").arg(code).arg(code, 2, 16, QLatin1Char('0'));
    update();
}

void DacMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    FillPanel(this, p);
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    p.setFont(big);
    p.setPen(QColor(255, 200, 60));
    p.drawText(QRect(0, 4, width(), 44), Qt::AlignCenter, voltsText_);
    p.setFont(font());
    const QRect bar(24, 56, width() - 48, 26);
    p.setPen(QPen(kText, 1));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(bar);
    const int filled =
        static_cast<int>(std::lround(bar.width() * std::clamp(volts_ / kSupplyVolts, 0.0, 1.0)));
    // Drawn 1 px inside the border; max(0, ...) keeps an empty fill from getting a negative width.
    p.fillRect(QRect(bar.left() + 1, bar.top() + 1, std::max(0, filled - 1), bar.height() - 1),
               QColor(230, 160, 40));
    p.setPen(kDimText);
    // A tick a volt, up to the full scale.
    const int ticks = static_cast<int>(kSupplyVolts);
    for (int v = 0; v <= ticks; ++v) {
        // Floating division spaces the ticks to scale even with a fractional supply voltage; they
        // stop at its last whole volt.
        const int x = bar.left() + static_cast<int>(bar.width() * v / kSupplyVolts);
        p.drawLine(x, bar.bottom() + 1, x, bar.bottom() + 6);
        p.drawText(QRect(x - 20, bar.bottom() + 6, 40, 16), Qt::AlignCenter, QStringLiteral("%1 V").arg(v));
    }
    p.setPen(kText);
    p.drawText(QRect(0, bar.bottom() + 24, width(), 20), Qt::AlignCenter, codeText_);
}

// ---------------------------------------------------------------------------------------------

SegmentDisplay::SegmentDisplay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(300, 130);
}

// Each digit's index 7 is the decimal point; one repaint covers any number of changed segments.
void SegmentDisplay::setSegments(const std::array<std::array<Lamp, 8>, 4>& segments) {
    bool changed = false;
    for (int d = 0; d < 4; ++d)
        for (int s = 0; s < 8; ++s) changed |= SettleGlow(glow_[d][s], GlowLevel(segments[d][s].level));
    if (changed) update();
}

// The segment shapes are built once per size here; paintEvent only shifts them by digitPitch_ per
// digit.
void SegmentDisplay::resizeEvent(QResizeEvent*) {
    digitPitch_ = width() / 4.0;
    // A digit is half its quarter-width wide and 1.8 times as tall; over 80% of the height, the
    // height caps it and the width follows. E.g. 300 x 130: pitch 75, w 37.5, h 67.5 (under 104),
    // t 6.75, gap 4.05.
    double w = digitPitch_ * 0.5;
    double h = w * 1.8;
    if (h > height() * 0.8) {
        h = height() * 0.8;
        w = h / 1.8;
    }
    const double t = w * 0.18;
    const double gap = t * 0.6;
    const double x0 = (digitPitch_ - w) / 2 - t / 2;
    const double y0 = (height() - h) / 2;
    shapes_[0] = Segment(x0 + gap, y0, w - 2 * gap, t, false);                 // a
    shapes_[1] = Segment(x0 + w, y0 + gap, h / 2 - 2 * gap, t, true);          // b
    shapes_[2] = Segment(x0 + w, y0 + h / 2 + gap, h / 2 - 2 * gap, t, true);  // c
    shapes_[3] = Segment(x0 + gap, y0 + h, w - 2 * gap, t, false);             // d
    shapes_[4] = Segment(x0, y0 + h / 2 + gap, h / 2 - 2 * gap, t, true);      // e
    shapes_[5] = Segment(x0, y0 + gap, h / 2 - 2 * gap, t, true);              // f
    shapes_[6] = Segment(x0 + gap, y0 + h / 2, w - 2 * gap, t, false);         // g
    // The decimal point sits right of segment c at the baseline.
    dp_ = QPointF(x0 + w + t * 1.4, y0 + h);
    dpRadius_ = t * 0.6;
}

void SegmentDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(12, 12, 12));
    p.setPen(Qt::NoPen);
    for (int d = 0; d < 4; ++d) {
        // save/restore keeps each digit's translation from adding up.
        p.save();
        p.translate(d * digitPitch_, 0);
        for (int s = 0; s < 7; ++s) {
            p.setBrush(Mix(kRedOff, kRedOn, glow_[d][s]));
            p.drawPolygon(shapes_[s]);
        }
        p.setBrush(Mix(kRedOff, kRedOn, glow_[d][7]));
        p.drawEllipse(dp_, dpRadius_, dpRadius_);
        p.restore();
    }
}

// ---------------------------------------------------------------------------------------------

DotMatrixDisplay::DotMatrixDisplay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // 18 px per dot at least.
    setMinimumSize(16 * 18, 7 * 18);
}

void DotMatrixDisplay::setDots(const std::array<std::array<Lamp, 16>, 7>& dots) {
    bool changed = false;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 16; ++c) changed |= SettleGlow(glow_[r][c], GlowLevel(dots[r][c].level));
    if (changed) update();
}

double DotMatrixDisplay::pitch() const {
    // Square pitch fitting 16 columns and 7 rows in the widget less 16 px: 320 x 150 gives min(19,
    // 19.14) = 19.
    return std::min((width() - 16) / 16.0, (height() - 16) / 7.0);
}

QPoint DotMatrixDisplay::dotCenter(int row, int column) const {
    const double pt = pitch();
    // The grid is centred; x0 and y0 are the first dot's centre.
    const double x0 = (width() - 16 * pt) / 2 + pt / 2;
    const double y0 = (height() - 7 * pt) / 2 + pt / 2;
    return QPointF(x0 + column * pt, y0 + row * pt).toPoint();
}

void DotMatrixDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(12, 12, 12));
    p.setPen(Qt::NoPen);
    // A radius of 0.38 pitch leaves a gap between neighbouring dots.
    const double radius = pitch() * 0.38;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 16; ++c) {
            p.setBrush(Mix(kRedOff, kRedOn, glow_[r][c]));
            p.drawEllipse(QPointF(dotCenter(r, c)), radius, radius);
        }
}

// ---------------------------------------------------------------------------------------------

namespace {
constexpr int kCellDots = 6;  // five dots and a gap
constexpr int kLineDots = 9;  // eight dots and a gap
constexpr int kBezelDots = 3;
// Glass in dots: 16 cells of 6, less the last gap, plus both bezels, 96 - 1 + 6 = 101; the height
// works out as 18 - 1 + 6 = 23.
constexpr int kWideDots = 16 * kCellDots - 1 + 2 * kBezelDots;
constexpr int kHighDots = 2 * kLineDots - 1 + 2 * kBezelDots;
}  // namespace

LcdDisplay::LcdDisplay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(kWideDots * 3, kHighDots * 3);
    // Two blank 16-space lines, so paintEvent has text before the first setLcd.
    lcd_.lines = {std::string(16, ' '), std::string(16, ' ')};
}

void LcdDisplay::setLcd(const LcdView& lcd) {
    // Compares every field paintEvent reads, so a change of blink phase alone repaints.
    const bool same = lcd.lines == lcd_.lines && lcd.displayOn == lcd_.displayOn &&
                      lcd.cursorOn == lcd_.cursorOn && lcd.blinkOn == lcd_.blinkOn &&
                      lcd.blinkPhase == lcd_.blinkPhase && lcd.cursorLine == lcd_.cursorLine &&
                      lcd.cursorColumn == lcd_.cursorColumn;
    if (same) return;
    lcd_ = lcd;
    update();
}

int LcdDisplay::dotSize() const {
    // Whole pixels, so every dot is the same size, at least 1. E.g. 400 x 100: min(3, 4) = 3.
    return std::max(1, std::min(width() / kWideDots, height() / kHighDots));
}

QPoint LcdDisplay::cellOrigin(int line, int column) const {
    const int d = dotSize();
    // The glass is centred and the first cell starts a bezel's width inside it.
    const int x0 = (width() - kWideDots * d) / 2 + kBezelDots * d;
    const int y0 = (height() - kHighDots * d) / 2 + kBezelDots * d;
    return {x0 + column * kCellDots * d, y0 + line * kLineDots * d};
}

QRect LcdDisplay::dotRect(int line, int column, int dotRow, int dotColumn) const {
    const int d = dotSize();
    const QPoint o = cellOrigin(line, column);
    const int inner = d >= 3 ? d - 1 : d;  // a thin grid between dots once they are big enough
    return {o.x() + dotColumn * d, o.y() + dotRow * d, inner, inner};
}

void LcdDisplay::paintEvent(QPaintEvent*) {
    const QColor glass(150, 190, 60);
    const QColor dotOff(138, 178, 54);
    const QColor dotOn(24, 44, 22);
    QPainter p(this);
    p.fillRect(rect(), QColor(30, 34, 30));
    const int d = dotSize();
    const QPoint o = cellOrigin(0, 0);
    p.fillRect(QRect(o.x() - kBezelDots * d, o.y() - kBezelDots * d, kWideDots * d, kHighDots * d), glass);
    // A cursor outside the 2 x 16 cells is not drawn at all.
    const bool cursorVisible =
        lcd_.cursorLine >= 0 && lcd_.cursorLine < 2 && lcd_.cursorColumn >= 0 && lcd_.cursorColumn < 16;
    for (int line = 0; line < 2; ++line) {
        const std::string& text = lcd_.lines[line];
        for (int column = 0; column < 16; ++column) {
            // Lines shorter than 16 fill with spaces; characters past column 15 are not shown. The
            // cast keeps codes of 0x80 and up positive.
            const auto code = column < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[column])
                                                                     : std::uint8_t{' '};
            const Glyph& glyph = LcdGlyph(code);
            const bool atCursor = cursorVisible && line == lcd_.cursorLine && column == lcd_.cursorColumn;
            // Blink fills the whole cell while the phase is on; the underline cursor lights row 7
            // only; both can show at once.
            const bool solid = lcd_.displayOn && atCursor && lcd_.blinkOn && lcd_.blinkPhase;
            const bool underline = lcd_.displayOn && atCursor && lcd_.cursorOn;
            for (int row = 0; row < 8; ++row) {
                const bool rowSolid = solid || (row == 7 && underline);
                for (int col = 0; col < 5; ++col) {
                    // With the display off every dot is off, cursor included. Bit 4 is column 0: a
                    // row of 0b10001 lights columns 0 and 4.
                    const bool on = lcd_.displayOn && (rowSolid || ((glyph[row] >> (4 - col)) & 1));
                    p.fillRect(dotRect(line, column, row, col), on ? dotOn : dotOff);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

MotorWidget::MotorWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(260, 180);
    text_ = QStringLiteral("Stopped");
}

// The first call only records the time; later calls turn the rotor by speed times
// kTurnsPerSecondAtFullSpeed turns a second over the time passed.
void MotorWidget::setMotor(const MotorView& motor, Time t) {
    const double oldAngle = angle_;
    if (started_) {
        // dt is held to 0..0.5 s, so a long pause or a time going backwards can't spin or reverse
        // the rotor in one jump.
        const double dt = std::clamp(std::chrono::duration<double>(t - last_).count(), 0.0, 0.5);
        // Adding 360 before fmod keeps a small backward step in 0..360.
        angle_ = std::fmod(angle_ + motor.speed * kTurnsPerSecondAtFullSpeed * 360.0 * dt + 360.0, 360.0);
    }
    started_ = true;
    last_ = t;
    // From the speed's size: -0.456 gives 46, and its sign picks "left".
    const int percent = static_cast<int>(std::lround(std::abs(motor.speed) * 100));
    const int oldPercent = static_cast<int>(std::lround(std::abs(motor_.speed) * 100));
    // The text is rebuilt only when the rounded percent, the drive or the direction changes, or
    // when there is no text yet.
    const bool textChanged = percent != oldPercent || motor.drive != motor_.drive ||
                             (motor.speed < 0) != (motor_.speed < 0) || text_.isEmpty();
    motor_ = motor;
    if (textChanged) {
        const QString way = motor.speed < 0 ? QStringLiteral("left") : QStringLiteral("right");
        // A speed that rounds to 0 % reads Stopped whatever the drive; a nonzero speed with drive
        // 0 reads Coasting.
        if (percent == 0)
            text_ = QStringLiteral("Stopped");
        else if (motor.drive == 0)
            text_ = QStringLiteral("Coasting %1, %2 %").arg(way).arg(percent);
        else
            text_ = QStringLiteral("Turning %1, %2 % of full speed").arg(way).arg(percent);
    }
    // The angle alone changing still repaints, so a turning motor repaints every snapshot.
    if (textChanged || angle_ != oldAngle) update();
}

void MotorWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto [c, r] = DrawRoundPart(this, p, QColor(60, 64, 70));
    p.save();
    p.translate(c);
    p.rotate(angle_);
    p.setPen(QPen(kText, r * 0.12, Qt::SolidLine, Qt::RoundCap));
    // Three spokes 120 degrees apart; the amber dot marks one spoke tip so the turning shows.
    for (int spoke = 0; spoke < 3; ++spoke) {
        p.drawLine(QPointF(0, 0), QPointF(0, -r * 0.8));
        p.rotate(120);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 60));
    p.drawEllipse(QPointF(0, -r * 0.8), r * 0.1, r * 0.1);
    p.restore();
    p.setBrush(kText);
    p.drawEllipse(c, r * 0.12, r * 0.12);
    // The text is dim while the motor is not driven.
    p.setPen(motor_.drive == 0 ? kDimText : QColor(255, 200, 60));
    p.drawText(QRect(0, height() - 28, width(), 22), Qt::AlignCenter, text_);
}

// ---------------------------------------------------------------------------------------------

StepperWidget::StepperWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(340, 200);
    // steps is preset to -1 so the comparison in setStepper fails for a default view with any
    // other step count, and text_ gets built.
    stepper_.steps = -1;
    setStepper(StepperView{});
}

void StepperWidget::setStepper(const StepperView& s) {
    const StepperView& o = stepper_;
    if (s.phases == o.phases && s.position == o.position && s.angle == o.angle && s.steps == o.steps &&
        s.invalid == o.invalid && s.stepRateHz == o.stepRateHz && s.halfSteps == o.halfSteps)
        return;
    stepper_ = s;
    // Four lines, e.g. "angle 7.5°", "position 1 half steps", "3 moves", "12.0 half steps/s".
    text_ = QStringLiteral("angle %1\u00B0\nposition %2 half steps\n%3 moves\n%4 %5/s")
                .arg(s.angle, 0, 'f', 1)
                .arg(s.position)
                .arg(s.steps)
                .arg(s.stepRateHz, 0, 'f', 1)
                .arg(s.halfSteps ? QStringLiteral("half steps") : QStringLiteral("steps"));
    update();
}

void StepperWidget::paintEvent(QPaintEvent*) {
    static const QString kPhases[4] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                       QStringLiteral("D")};
    static const QString kInvalid = QStringLiteral("pattern with no position");
    static const QString kMarkers = QStringLiteral("A..D: the coil phases, lit while energised");
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    FillPanel(this, p);
    // The rotor takes the left part: a quarter of the width or half the height above the legend
    // row, less 24 px for the phase lamps around it.
    const double r = std::min(width() / 4.0, (height() - 22) / 2.0) - 24;
    const QPointF c(r + 28, (height() - 22) / 2.0);
    // Phases A..D around the rotor, a quarter turn apart, lit while energised.
    for (int k = 0; k < 4; ++k) {
        const double a = k * std::numbers::pi / 2;
        // Phase k sits k quarter turns clockwise from the top, so A is on top, B right, C bottom,
        // D left; y uses minus cos because screen y grows downward. Bit k of phases lights phase
        // k.
        const QPointF at(c.x() + std::sin(a) * (r + 14), c.y() - std::cos(a) * (r + 14));
        DrawLamp(p, at.toPoint(), 11, (stepper_.phases >> k) & 1 ? QColor(255, 200, 60) : QColor(70, 56, 20));
        p.setPen(QColor(10, 10, 10));
        p.drawText(QRectF(at.x() - 8, at.y() - 8, 16, 16), Qt::AlignCenter, kPhases[k]);
    }
    p.setPen(QPen(kDimText, 2));
    p.setBrush(QColor(60, 64, 70));
    p.drawEllipse(c, r, r);
    p.save();
    p.translate(c);
    // Angle in degrees, clockwise, with 0 pointing straight up.
    p.rotate(stepper_.angle);
    p.setPen(QPen(QColor(255, 200, 60), r * 0.1, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 0), QPointF(0, -r * 0.85));
    p.restore();
    // The text box starts 40 px right of the rotor's edge.
    const QRect textBox(static_cast<int>(c.x() + r + 40), 16, width() - static_cast<int>(c.x() + r + 48),
                        height() - 54);
    p.setPen(kText);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text_);
    if (stepper_.invalid) {
        p.setPen(QColor(255, 80, 60));
        // The invalid note shares the text box, aligned to its bottom.
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignBottom, kInvalid);
    }
    p.setPen(kDimText);
    p.drawText(QRect(8, height() - 22, width() - 16, 18), Qt::AlignLeft | Qt::AlignVCenter, kMarkers);
}

// ---------------------------------------------------------------------------------------------

SpeakerWidget::SpeakerWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(260, 160);
    // frequencyHz is preset to -1 so the following setSpeaker sees a change for a default view
    // with any other frequency and builds text_.
    speaker_.frequencyHz = -1;
    setSpeaker(SpeakerView{});
}

void SpeakerWidget::setSpeaker(const SpeakerView& s) {
    // Repaints on a level or frequency change, but rebuilds the text only when the frequency
    // changes.
    if (s.level == speaker_.level && s.frequencyHz == speaker_.frequencyHz) return;
    if (s.frequencyHz != speaker_.frequencyHz)
        text_ = s.frequencyHz > 0 ? QStringLiteral("%1 Hz").arg(s.frequencyHz, 0, 'f', 1)
                                  : QStringLiteral("silent");
    speaker_ = s;
    update();
}

void SpeakerWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto [c, r] = DrawRoundPart(this, p, QColor(50, 52, 56));
    const double cone = speaker_.level ? r * 0.62 : r * 0.5;  // the cone out is drawn larger
    p.setBrush(speaker_.level ? QColor(120, 124, 130) : QColor(84, 88, 94));
    p.drawEllipse(c, cone, cone);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(c, r * 0.15, r * 0.15);
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    p.setFont(big);
    // The frequency is amber while a tone plays and dim when silent.
    p.setPen(speaker_.frequencyHz > 0 ? QColor(255, 200, 60) : kDimText);
    p.drawText(QRect(0, height() - 34, width(), 30), Qt::AlignCenter, text_);
}

}  // namespace board::view
