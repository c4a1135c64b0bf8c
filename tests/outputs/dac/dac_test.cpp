/*
 * Checks the DAC window: OK converts the Data field to an integer and writes its low eight bits to
 * port A. Text that does not convert shows a critical box titled with the application title and
 * writes nothing, and the window keeps working afterwards. Editing Delay only changes the pacing
 * of the next write cycle.
 */
#include "outputs/dac/dac.h"

#include <gtest/gtest.h>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"
#include "tests/support/modalbox.h"

namespace {

using outputs::dac::TFormDac;
using Trace = std::vector<std::string>;

class DacDemo : public testsupport::DemoTest<TFormDac> {
protected:
    boardlink::MaskEdit* data() const { return child<boardlink::MaskEdit>("MaskEditData"); }
    testsupport::ModalBoxWatcher watcher;
};

TEST_F(DacDemo, OkBeforeAnyEditWritesZero) {
    click("ButtonOK");
    // With the field untouched, OK still writes, and the byte is 0x00.
    EXPECT_EQ(traffic(), Trace{"write A 0x00"});
}

TEST_F(DacDemo, LowEightBitsOfTheNumberReachPortA) {
    // 999 is 0x3e7 and goes out as 0xe7, and 300 goes out as 0x2c. Leading spaces convert, as "
    // 12" shows.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"255", "write A 0xff"}, {"128", "write A 0x80"}, {" 12", "write A 0x0c"}, {"  0", "write A 0x00"},
        {"256", "write A 0x00"}, {"300", "write A 0x2c"}, {"999", "write A 0xe7"},
    };
    for (const auto& c : cases) {
        data()->setShownText(QString::fromLatin1(c.text));
        // Checks that setShownText kept the text exactly, spaces included, so the conversion sees
        // what the case lists.
        ASSERT_EQ(data()->shownText(), c.text);
        click("ButtonOK");
        EXPECT_EQ(traffic(), Trace{c.written}) << c.text;
    }
    EXPECT_TRUE(watcher.boxes.empty());
}

TEST_F(DacDemo, TypedNumberIsWritten) {
    data()->setFocus();
    data()->selectAll();
    QTest::keyClicks(data(), "300");
    click("ButtonOK");
    EXPECT_EQ(traffic(), Trace{"write A 0x2c"});
}

TEST_F(DacDemo, TextThatDoesNotConvertShowsTheBoxAndWritesNothing) {
    boardlink::SetApplicationTitle(QStringLiteral("Dac-demo"));
    // A trailing or inner space fails the conversion, while the leading spaces of the good cases
    // pass.
    for (const char* text : {"   ", "12 ", "1 2"}) {
        data()->setShownText(QString::fromLatin1(text));
        ASSERT_EQ(data()->shownText(), text);
        click("ButtonOK");
        // Not even one raw access appears, so the failure comes before any port write.
        EXPECT_TRUE(port.lines.empty()) << text;
        ASSERT_EQ(watcher.boxes.size(), 1u) << text;
        EXPECT_EQ(watcher.boxes[0].text, QStringLiteral("'%1' is not a valid integer value.").arg(text));
        EXPECT_EQ(watcher.boxes[0].caption, "Dac-demo");
        EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
        watcher.boxes.clear();
    }
    boardlink::SetApplicationTitle(QString());
    // The program carries on: the next good number goes out.
    data()->setShownText(QStringLiteral("  7"));
    click("ButtonOK");
    EXPECT_EQ(traffic(), Trace{"write A 0x07"});
}

TEST_F(DacDemo, EditedDelayPacesTheNextWrite) {
    auto* delay = child<boardlink::MaskEdit>("MaskEditDelay");
    delay->setFocus();
    delay->selectAll();
    QTest::keyClicks(delay, "05");
    EXPECT_TRUE(port.lines.empty()) << "a new Delay is not sent anywhere";
    // The two "sleep 5" lines below show that the new Delay paces the strobes of the write cycle.
    click("ButtonOK");
    EXPECT_EQ(port.lines, (Trace{"out 0x378 0x0c", "out 0x378 0x0c", "out 0x37a 0x0b", "in 0x378 0x0c",
                                 "out 0x378 0x04", "sleep 5", "in 0x378 0x04", "out 0x378 0x0c", "sleep 5"}));
}

}  // namespace
