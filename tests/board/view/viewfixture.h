/*
 * Builds a board view at 800 x 720 on the offscreen screen, shows it and waits until it is
 * exposed, so grabbed images hold real pixels. Each of the view's signals is connected to a lambda
 * that appends one text line to signals_, so a test compares taken() against the expected lines in
 * the order they were emitted. at() gives the resting snapshot tests start from. part() finds
 * named child widgets, and image() with the colour checks samples their drawn pixels.
 */
#pragma once
// A board view on the offscreen screen, with what it signalled recorded in order.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "board/view/boardview.h"

namespace viewtest {

class ViewTest : public ::testing::Test {
protected:
    ViewTest() {
        using V = board::view::BoardView;
        QObject::connect(&view, &V::dipSwitchToggled, [this](int i, bool on) { record("dip", i, on); });
        QObject::connect(&view, &V::dcInputToggled, [this](int i, bool on) { record("dcin", i, on); });
        // The key travels as a char, so the line reads like "key 5 down" or "key B up".
        QObject::connect(&view, &V::keyChanged, [this](char key, bool down) {
            signals_.push_back(std::string("key ") + key + (down ? " down" : " up"));
        });
        QObject::connect(&view, &V::knobChanged, [this](int ch, double volts) {
            // Volts are printed with two decimals, so 1.1 becomes "knob 0 1.10".
            signals_.push_back("knob " + std::to_string(ch) + " " +
                               QString::number(volts, 'f', 2).toStdString());
        });
        // An empty optional means automatic; otherwise the enum value is printed as an integer, so
        // the first module reads "module 0".
        QObject::connect(&view, &V::moduleChosen, [this](std::optional<board::ModuleKind> kind) {
            signals_.push_back(kind ? "module " + std::to_string(static_cast<int>(*kind))
                                    : "module automatic");
        });
        QObject::connect(&view, &V::clearWarnings, [this] { signals_.push_back("clear warnings"); });
        view.resize(800, 720);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // The signals since the last call.
    std::vector<std::string> taken() { return std::exchange(signals_, {}); }

    // A snapshot with the module connected and everything else at rest.
    static board::Snapshot at(board::ModuleKind module) {
        board::Snapshot s;
        s.module = module;
        s.modeWord = 0x80;
        // Every bit is marked as an output, so no port bit is drawn as an input unless a test
        // clears it.
        s.outputs = {0xFF, 0xFF, 0xFF};
        // Two blank lines of 16 characters match the two-line LCD the view draws.
        s.lcd.lines = {std::string(16, ' '), std::string(16, ' ')};
        return s;
    }

    template <class W>
    W* part(const char* name) {
        // Looks the widget up by object name anywhere under the view; a miss returns null and the
        // failed expectation names the missing part.
        W* w = view.findChild<W*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }

    static QImage image(QWidget* w) { return w->grab().toImage(); }
    // Lit red needs high red and low green, which tells a red lamp from a green input lamp, whose
    // red is low.
    static bool redLit(QRgb c) { return qRed(c) > 200 && qGreen(c) < 120; }
    // Only red is checked, so a dark red lamp and a green input lamp both count as dark.
    static bool redDark(QRgb c) { return qRed(c) < 120; }

    board::view::BoardView view;

private:
    void record(const char* what, int index, bool on) {
        signals_.push_back(std::string(what) + " " + std::to_string(index) + (on ? " on" : " off"));
    }
    std::vector<std::string> signals_;
};

}  // namespace viewtest
