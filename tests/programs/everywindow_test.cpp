// What every program's window has in common, each against its row in windowdesigns.h: its
// controls as designed, the mode word it opens with on LPT1, and LPT2 given the same mode word
// ahead of its first cycle.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "tests/programs/windowdesigns.h"
#include "tests/support/allwindows.h"
#include "tests/support/demotest.h"

namespace {

using Trace = std::vector<std::string>;

// The typed fixture has one instance per window in AllWindows, each built by DemoTest and paired
// with its design row.
template <class Form>
class EveryWindow : public testsupport::DemoTest<Form> {
protected:
    // Fetched once per test from the window's own Design specialization.
    const testsupport::WindowDesign<Form> design = testsupport::Design<Form>();
};

TYPED_TEST_SUITE(EveryWindow, testsupport::AllWindows);

// Reads what a control shows: a group box's title, a MaskEdit's shown text, or else its text
// property, which reads as empty for widgets that have none.
QString ShownText(const QWidget& w) {
    if (auto* group = qobject_cast<const QGroupBox*>(&w)) return group->title();
    if (auto* field = qobject_cast<const boardlink::MaskEdit*>(&w)) return field->shownText();
    return w.property("text").toString();
}

// A raw access on the printer port at base ("out 0x278 0x0c", "in 0x27a 0x0e"); sleeps are no access.
bool OnPort(const std::string& line, unsigned base) {
    // Stays zero when neither pattern matches, and is then not used.
    unsigned address = 0;
    // Each pattern must match its leading word, so "in 0x27a 0x0e" fails the first and yields
    // 0x27a from the second. Any other line passes only if it begins with "sleep ".
    if (std::sscanf(line.c_str(), "out %x", &address) != 1 &&
        std::sscanf(line.c_str(), "in %x", &address) != 1)
        return line.rfind("sleep ", 0) == 0;
    // Takes the base and the next two addresses: for base 0x278 that is 0x278 to 0x27a, so an
    // access at 0x37a is rejected.
    return address >= base && address <= base + 2;
}

// Compares the window's names and caption, every control field a row sets, the tab chain, and the
// direct children where the row gives them.
TYPED_TEST(EveryWindow, ControlsAsDesigned) {
    const auto& d = this->design;
    auto& form = *this->form;
    EXPECT_EQ(form.objectName(), d.objectName);
    EXPECT_EQ(form.windowTitle(), d.caption);
    EXPECT_STREQ(form.metaObject()->className(), d.className);
    for (const testsupport::DesignedControl& c : d.controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = this->child(c.name);
        // A missing control stops the test here, before w is used.
        ASSERT_TRUE(w);
        if (c.geometry) {
            EXPECT_EQ(w->geometry(), *c.geometry);
        }
        if (c.at) {
            EXPECT_EQ(w->pos(), *c.at);
        }
        if (c.text) {
            EXPECT_EQ(ShownText(*w), QString::fromLatin1(c.text));
        }
        if (c.maxLength) {
            auto* edit = qobject_cast<QLineEdit*>(w);
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->maxLength(), c.maxLength);
        }
        if (c.checked) {
            auto* button = qobject_cast<QAbstractButton*>(w);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->isChecked(), *c.checked);
        }
        if (c.parent) {
            EXPECT_EQ(w->parentWidget()->objectName(), c.parent);
        }
    }
    // The number of stops comes from the spaces: five names with four spaces walk five stops.
    const QString chain = QString::fromLatin1(d.tabChain);
    EXPECT_EQ(this->tabChain(d.tabFrom, static_cast<int>(chain.count(QLatin1Char(' ')) + 1)).join(' '),
              chain);
    if (d.directChildren) {
        QStringList direct;
        for (QWidget* w : form.template findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            direct << w->objectName();
        EXPECT_EQ(direct.join(' '), d.directChildren);
    }
}

// The start-up traffic is what SetUp took from the port right after the window was made.
TYPED_TEST(EveryWindow, StartupOpensWithItsModeWordOnLpt1) {
    const auto& d = this->design;
    char modeWord[32];
    // The default 0x80 becomes "write control 0x80".
    std::snprintf(modeWord, sizeof modeWord, "write control 0x%02x", d.modeWord);
    ASSERT_FALSE(this->startup.empty());
    EXPECT_EQ(this->startup.front(), modeWord);
    if (d.onlyTheModeWordAtStart) {
        EXPECT_EQ(this->startup, Trace{modeWord});
    }
    // Every raw start-up access must fall on LPT1's three addresses from 0x378, or be a sleep.
    ASSERT_FALSE(this->startupAccesses.empty());
    for (const std::string& line : this->startupAccesses) EXPECT_TRUE(OnPort(line, 0x378)) << line;
    EXPECT_EQ(this->timerRunningAtStart, d.timerRunsAtStart);
    // Turns "RadioButtonLpt2" into "RadioButtonLpt1" and "Lpt2" into "Lpt1".
    std::string lpt1 = d.lpt2;
    lpt1.back() = '1';
    auto* lpt1Button = this->template child<QRadioButton>(lpt1.c_str());
    ASSERT_TRUE(lpt1Button);
    EXPECT_TRUE(lpt1Button->isChecked());
}

// The order is: prepare on LPT1, choose LPT2, then poke. The first poke must open with the mode
// word, and the rest must match the row's lpt2Traffic.
TYPED_TEST(EveryWindow, Lpt2GetsTheModeWordAheadOfItsFirstCycle) {
    const auto& d = this->design;
    auto& form = *this->form;
    auto& port = this->port;
    d.prepare(form);
    // Drops the register lines that prepare made, so the checks that follow see only the LPT2
    // click.
    this->traffic();
    this->click(d.lpt2);
    EXPECT_EQ(port.lines, Trace{}) << "choosing LPT2 sends nothing";
    EXPECT_EQ(this->traffic(), Trace{});

    d.poke(form);
    Trace lines = port.lines;
    std::size_t writes = port.writeCount();
    Trace registers = this->traffic();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_TRUE(OnPort(line, 0x278)) << line;
    // The PPI on LPT2 has had no mode word yet: the program's goes first, as LPT1's did at start,
    // and then the poke's own traffic exactly as on LPT1.
    char modeWord[32];
    std::snprintf(modeWord, sizeof modeWord, "write control 0x%02x", d.modeWord);
    ASSERT_FALSE(registers.empty());
    EXPECT_EQ(registers.front(), modeWord);
    constexpr std::size_t kModeCycleLines = 9;  // five out, two in, two sleeps
    ASSERT_GT(lines.size(), kModeCycleLines);
    // The mode word's cycle opens the raw lines. Its nine lines are stripped next, so the row's
    // expectations cover the poke alone.
    EXPECT_EQ(lines.front(), "out 0x278 0x0f");
    lines.erase(lines.begin(), lines.begin() + kModeCycleLines);
    // Those nine lines hold five outs, so the same five come off the write count.
    writes -= 5;
    // With the mode word's line dropped, any later control write would be a second mode word and
    // fails.
    registers.erase(registers.begin());
    for (const std::string& line : registers) EXPECT_NE(line.rfind("write control", 0), 0u) << line;

    const testsupport::Lpt2Traffic& want = d.lpt2Traffic;
    // Each expectation below runs only when the row sets it.
    if (!want.lines.empty()) {
        EXPECT_EQ(lines, want.lines);
    }
    if (want.count) {
        EXPECT_EQ(lines.size(), want.count);
    }
    for (const testsupport::PinnedLine& pin : want.pinned) {
        ASSERT_LT(pin.index, lines.size());
        // rfind from position 0 returns 0 only when the line begins with pin.start.
        EXPECT_EQ(lines[pin.index].rfind(pin.start, 0), 0u) << pin.index << ": " << lines[pin.index];
    }
    if (want.writes) {
        EXPECT_EQ(writes, want.writes);
    }
    if (want.registerLines) {
        EXPECT_EQ(registers.size(), want.registerLines);
    }

    // Once is enough: the next cycles on LPT2, and LPT1 again, carry no mode word.
    d.poke(form);
    for (const std::string& line : this->traffic()) EXPECT_NE(line.rfind("write control", 0), 0u) << line;
    std::string lpt1 = d.lpt2;
    lpt1.back() = '1';
    // Back on LPT1, which received its mode word at start-up, the poke must not send one either.
    this->click(lpt1.c_str());
    d.poke(form);
    for (const std::string& line : this->traffic()) EXPECT_NE(line.rfind("write control", 0), 0u) << line;
}

}  // namespace
