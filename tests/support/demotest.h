#pragma once
// A program's window made as the program entry makes it, on a PpiPort, with the start-up traffic
// set apart; clicks made as a user makes them; the tab chain as the Tab key walks it.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "boardlink/frame/form.h"
#include "tests/support/ppiport.h"

namespace testsupport {

// A left click near the left edge, where a check box or radio button has its box.
inline void Click(QWidget& root, const char* name) {
    QWidget* w = root.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    if (w) QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
}

template <class Form>
class DemoTest : public ::testing::Test {
protected:
    using Trace = std::vector<std::string>;

    void SetUp() override {
        form = boardlink::DemoForm::Create<Form>();
        startupAccesses = port.lines;
        startup = port.takeRegisterLines();
        // A test drives the ticks itself (Timer1Timer); a timer the window starts must not add its own.
        timerRunningAtStart = form->Timer1()->isActive();
        form->Timer1()->stop();
    }

    template <class W = QWidget>
    W* child(const char* name) const {
        W* w = form->template findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }

    void click(const char* name) { Click(*form, name); }

    // Register-level traffic since the last call ("write A 0x10", "read C 0xa0").
    Trace traffic() { return port.takeRegisterLines(); }

    // Object names along the focus chain from the named control, `count` stops.
    QStringList tabChain(const char* first, int count) const {
        QStringList chain;
        QWidget* w = child(first);
        for (int i = 0; w && i < count; ++i, w = w->nextInFocusChain()) {
            while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
            chain << w->objectName();
        }
        return chain;
    }

    PpiFixture bus;
    PpiPort& port = bus.ppi;
    std::unique_ptr<Form> form;
    Trace startup;
    Trace startupAccesses;  // the same start-up as port accesses ("out 0x378 0x0f")
    bool timerRunningAtStart = false;
};

}  // namespace testsupport
