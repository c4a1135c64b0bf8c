/*
 * Implements the board's input widgets and the key-hold bookkeeping behind the keypad. KeyHolds
 * keeps one 12-bit set per source, so a key counts as down while either the mouse or the keyboard
 * holds it, and press and release report only real changes. ToggleBank and KeypadWidget paint the
 * state they are given and turn left clicks into toggled, pressed and released signals; their
 * setters only repaint and never signal. KnobPanel wraps two QDials whose integer steps map to
 * volts at kStepsPerVolt, emitting knobChanged when the user turns one, while setVolts moves them
 * silently from snapshots.
 */
#include "board/view/inputwidgets.h"

#include <QDial>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "board/model/wiring.h"
#include "common/chips/supply.h"

namespace board::view {

namespace {
const QColor kPanel(24, 28, 32);
const QColor kText(220, 224, 228);
const QColor kDimText(140, 146, 152);
}  // namespace

// Linear search, so a char absent from kKeypadLayout gives nullopt, and a char listed twice would
// give its first index.
std::optional<int> KeypadPosition(char key) {
    const auto it = std::find(kKeypadLayout.begin(), kKeypadLayout.end(), key);
    if (it == kKeypadLayout.end()) return std::nullopt;
    return static_cast<int>(it - kKeypadLayout.begin());
}

// True only when neither source held the key before: a mouse press on a key the keyboard already
// holds records the mouse hold but reports no change, so no second press is signalled.
bool KeyHolds::press(Source source, int position) {
    const bool was = down(position);
    held_[source][position] = true;
    return !was;
}

// True only if the key was down and no source still holds it: the keyboard letting go of a key the
// mouse holds returns false, as does releasing a key that was already up.
bool KeyHolds::release(Source source, int position) {
    const bool was = down(position);
    held_[source][position] = false;
    return was && !down(position);
}

// Only positions this source held are released, so the result marks just the keys that really went
// up; keys the other source still holds stay down and unset in the result.
std::bitset<12> KeyHolds::releaseAll(Source source) {
    std::bitset<12> up;
    for (int k = 0; k < 12; ++k)
        if (held_[source][k]) up[k] = release(source, k);
    return up;
}

// ---------------------------------------------------------------------------------------------

ToggleBank::ToggleBank(Look look, QWidget* parent) : QWidget(parent), look_(look) {
    // paintEvent fills the whole rect with kPanel first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(280, 130);
    setCursor(Qt::PointingHandCursor);
}

// Repaints only on a difference, so a stream of unchanged snapshots causes no painting; it never
// emits toggled, so feeding the board's state back cannot loop into another toggle.
void ToggleBank::setStates(const std::array<bool, 4>& on) {
    if (on == on_) return;
    on_ = on;
    update();
}

// Four equal columns, a switch centred in each, at most 56 px wide and 90 px tall, 26 px down
// under the ON caption. E.g. width 360: pitch 90, w = min(54, 56) = 54, and switch 2 starts at x =
// 180 + 18 = 198.
QRect ToggleBank::switchRect(int index) const {
    const int pitch = width() / 4;
    const int w = std::min(pitch * 6 / 10, 56);
    const int h = std::min(height() - 60, 90);
    return {pitch * index + (pitch - w) / 2, 26, w, h};
}

void ToggleBank::paintEvent(QPaintEvent*) {
    static const QString kOn = QStringLiteral("ON");
    static const QString kNames[2][4] = {
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
        {QStringLiteral("IN1"), QStringLiteral("IN2"), QStringLiteral("IN3"), QStringLiteral("IN4")}};
    static const QString kState[2] = {QStringLiteral("off"), QStringLiteral("on")};
    static const QString kVolts[2] = {QStringLiteral("0 V"), QStringLiteral("voltage")};
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kPanel);
    const bool dip = look_ == Look::DipSwitch;
    if (dip) {
        p.setPen(kText);
        p.drawText(QRect(0, 4, width(), 18), Qt::AlignCenter, kOn);
    }
    for (int i = 0; i < 4; ++i) {
        const QRect r = switchRect(i);
        p.setPen(QPen(kDimText, 1));
        p.setBrush(dip ? QColor(30, 60, 160) : QColor(50, 54, 60));
        p.drawRoundedRect(r, 4, 4);
        // The lever sits up when on.
        const int leverH = r.height() / 2 - 4;
        const QRect lever(r.left() + 4, on_[i] ? r.top() + 4 : r.bottom() - 3 - leverH, r.width() - 8,
                          leverH);
        p.setBrush(on_[i] ? QColor(245, 245, 245) : QColor(170, 170, 170));
        p.drawRoundedRect(lever, 3, 3);
        // Only the DC-input look gets a lamp under each toggle.
        if (!dip) {
            p.setPen(Qt::NoPen);
            p.setBrush(on_[i] ? QColor(60, 230, 90) : QColor(18, 64, 28));
            p.drawEllipse(QPoint(r.center().x(), r.bottom() + 12), 5, 5);
        }
        p.setPen(kText);
        const QRect caption(r.center().x() - 40, r.bottom() + 18, 80, 18);
        p.drawText(caption, Qt::AlignCenter, kNames[dip ? 0 : 1][i]);
        p.setPen(kDimText);
        // kState and kVolts are indexed by the bool itself: 0 for off, 1 for on.
        p.drawText(caption.translated(0, 16), Qt::AlignCenter, dip ? kState[on_[i]] : kVolts[on_[i]]);
    }
}

// The column comes from x alone, so a click anywhere in a quarter of the width flips that switch,
// not only on its drawn body. The local state flips at once; a later setStates from the board
// confirms or overrides it.
void ToggleBank::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // max(1, ...) keeps the division valid on a widget narrower than 4 px.
    const int pitch = std::max(1, width() / 4);
    const int index = static_cast<int>(event->position().x()) / pitch;
    // When the width isn't a multiple of 4 the last pixels fall past column 3 (width 362: pitch
    // 90, x 361 gives 4), and those clicks are dropped.
    if (index < 0 || index > 3) return;
    on_[index] = !on_[index];
    update();
    emit toggled(index, on_[index]);
}

// ---------------------------------------------------------------------------------------------

KeypadWidget::KeypadWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 240);
}

// Only repaints; which keys are down is decided outside, so a click never marks a key down here by
// itself.
void KeypadWidget::setDown(const std::array<bool, 12>& down) {
    if (down == down_) return;
    down_ = down;
    update();
}

QRect KeypadWidget::keyRect(int position) const {
    // Square cells, the largest that fit 3 columns and 4 rows in the widget less 16 px, the grid
    // centred and each key inset 4 px. E.g. 260 x 300: size = min(81, 71) = 71, x0 = (260 - 213) /
    // 2 = 23, y0 = (300 - 284) / 2 = 8.
    const int size = std::min((width() - 16) / 3, (height() - 16) / 4);
    const int x0 = (width() - 3 * size) / 2;
    const int y0 = (height() - 4 * size) / 2;
    // Positions run row by row, three to a row: position 10 is row 3, column 1.
    const int row = position / 3;
    const int column = position % 3;
    return {x0 + column * size + 4, y0 + row * size + 4, size - 8, size - 8};
}

void KeypadWidget::paintEvent(QPaintEvent*) {
    // Indexed by position, so the bottom row reads A, 0, B.
    static const QString kLabels[12] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                        QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                                        QStringLiteral("A"), QStringLiteral("0"), QStringLiteral("B")};
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kPanel);
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    p.setFont(big);
    for (int k = 0; k < 12; ++k) {
        const QRect r = keyRect(k);
        p.setPen(QPen(kDimText, 1));
        p.setBrush(down_[k] ? QColor(255, 200, 60) : QColor(70, 74, 80));
        p.drawRoundedRect(down_[k] ? r.adjusted(2, 2, -2, -2) : r, 6, 6);
        p.setPen(down_[k] ? QColor(20, 20, 20) : kText);
        p.drawText(r, Qt::AlignCenter, kLabels[k]);
    }
}

void KeypadWidget::mousePressEvent(QMouseEvent* event) {
    // A second press while the mouse already holds a key is ignored, so the mouse holds at most
    // one key; a click in the gap between keys holds nothing.
    if (event->button() != Qt::LeftButton || mouseKey_ >= 0) return;
    for (int k = 0; k < 12; ++k)
        if (keyRect(k).contains(event->position().toPoint())) {
            mouseKey_ = k;
            emit pressed(k);
            return;
        }
}

// The key stays down until the button is let go, wherever the pointer is by then.
void KeypadWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || mouseKey_ < 0) return;
    const int key = mouseKey_;
    // Cleared before the emit, so a slot reacting to released already sees the mouse free.
    mouseKey_ = -1;
    emit released(key);
}

// ---------------------------------------------------------------------------------------------

// The program numbers its channels from 1, the chip from 0: both are shown.
QString KnobCaption(int channel, double volts) {
    // Channel 0 at 1.5 V gives "CH1 (chip CH0)" over "1.50 V"; volts always show two decimals.
    return QStringLiteral("CH%1 (chip CH%2)\n%3 V").arg(channel + 1).arg(channel).arg(volts, 0, 'f', 2);
}

KnobPanel::KnobPanel(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    for (int ch = 0; ch < 2; ++ch) {
        auto* dial = new QDial(this);
        dial->setObjectName(QStringLiteral("KnobCh%1").arg(ch));
        // One step is 1 / kStepsPerVolt, i.e. 0.01 V, from 0 up to the supply voltage.
        dial->setRange(0, static_cast<int>(kSupplyVolts * kStepsPerVolt));
        dial->setNotchesVisible(true);
        dial->setNotchTarget(10);
        dial->setMinimumSize(140, 140);
        // The dial never takes keyboard focus, so keys can't turn it.
        dial->setFocusPolicy(Qt::NoFocus);
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        QFont f = label->font();
        f.setPointSizeF(f.pointSizeF() * 1.4);
        f.setBold(true);
        label->setFont(f);
        grid->addWidget(dial, 0, ch, Qt::AlignCenter);
        grid->addWidget(label, 1, ch);
        dials_[ch] = dial;
        labels_[ch] = label;
        // The caption starts at 0 V, matching the dial's starting value.
        showVolts(ch, 0.0);
        // Fires on user turns; setVolts blocks the dial's signals, so snapshot updates don't come
        // back as knobChanged. Value 150 gives 1.50 V.
        connect(dial, &QDial::valueChanged, this, [this, ch](int value) {
            const double volts = static_cast<double>(value) / kStepsPerVolt;
            showVolts(ch, volts);
            emit knobChanged(ch, volts);
        });
    }
}

void KnobPanel::setVolts(const std::array<double, 2>& volts) {
    for (int ch = 0; ch < 2; ++ch) {
        // A snapshot taken before the turn was applied must not pull the knob back under the hand.
        if (dials_[ch]->isSliderDown()) continue;
        const int value =
            static_cast<int>(std::lround(std::clamp(volts[ch], 0.0, kSupplyVolts) * kStepsPerVolt));
        // When the step is unchanged nothing is touched, caption included, even if the volts
        // differ by less than a step.
        if (value == dials_[ch]->value()) continue;
        const QSignalBlocker quiet(dials_[ch]);
        dials_[ch]->setValue(value);
        // The caption shows the snapshot's own volts rather than the rounded step.
        showVolts(ch, volts[ch]);
    }
}

void KnobPanel::showVolts(int channel, double volts) {
    labels_[channel]->setText(KnobCaption(channel, volts));
}

}  // namespace board::view
