/*
 * Checks the four-digit seven-segment form. OK turns each typed field into a code through
 * SegmentTable, stores the four codes in DigitBuffer and starts Timer1. Each Timer1Timer tick then
 * scans the digits: for each digit it writes the index to port B, the code to port A, and then
 * 0x00 to port A. The tests also cover the error box on a blank field, Cancel, and OK while the
 * display is running. DigitBuffer is reached through its namespace rather than through the form,
 * so SetUp blanks it before each test.
 */
#include "displays/segment/segment.h"

#include <gtest/gtest.h>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"
#include "tests/support/modalbox.h"

namespace {

using displays::segment::DigitBuffer;
using displays::segment::SegmentTable;
using displays::segment::TForm7Segment;
using Trace = std::vector<std::string>;
using Digits = std::array<std::uint8_t, 4>;

class SegmentDemo : public testsupport::DemoTest<TForm7Segment> {
protected:
    // Clearing DigitBuffer before DemoTest::SetUp means the start-up check and the box test see
    // zeros, not digits left by an earlier test.
    void SetUp() override {
        // The buffer is blank when the program starts.
        DigitBuffer = {};
        DemoTest::SetUp();
    }
    // Each of MaskEdit7Segment1 to 4 gets one character of digits. A blank character leaves that
    // field blank, and OK rejects it.
    void type(const QString& digits) {
        for (int k = 0; k < 4; ++k)
            child<boardlink::MaskEdit>(QStringLiteral("MaskEdit7Segment%1").arg(k + 1).toLatin1())
                ->setShownText(digits.mid(k, 1));
    }
    QTimer* timer() { return form->Timer1(); }
    // Records each message box the form opens, with its text, caption and icon.
    testsupport::ModalBoxWatcher watcher;
};

TEST_F(SegmentDemo, StartupFillsTheTable) {
    // The table is indexed by digit; for example, 1 gives 0x06 and 8 gives 0x7F.
    EXPECT_EQ(SegmentTable,
              (std::array<std::uint8_t, 10>{0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F}));
    EXPECT_EQ(DigitBuffer, (Digits{0, 0, 0, 0}));
    EXPECT_EQ(boardlink::DelayTime, 1);
    EXPECT_EQ(timer()->interval(), 1);
}

// "1234" maps to the codes 0x06, 0x5B, 0x4F and 0x66. A scan writes 4 digits × (B index, A code, A
// 0x00), which makes 12 writes.
TEST_F(SegmentDemo, OkLoadsTheDigitsAndOneScanIsTwelveWrites) {
    type(QStringLiteral("1234"));
    click("ButtonOK");
    EXPECT_TRUE(traffic().empty()) << "OK itself writes nothing";
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(DigitBuffer, (Digits{0x06, 0x5B, 0x4F, 0x66}));

    form->Timer1Timer();
    EXPECT_EQ(traffic(), (Trace{
                             "write B 0x00", "write A 0x06", "write A 0x00",  // digit 0 shows field 1
                             "write B 0x01", "write A 0x5b", "write A 0x00",  //
                             "write B 0x02", "write A 0x4f", "write A 0x00",  //
                             "write B 0x03", "write A 0x66", "write A 0x00",  //
                         }));
}

TEST_F(SegmentDemo, EveryDigitHasItsCode) {
    const std::pair<const char*, Digits> cases[] = {
        {"0000", {0x3F, 0x3F, 0x3F, 0x3F}}, {"5678", {0x6D, 0x7D, 0x07, 0x7F}},
        {"9012", {0x6F, 0x3F, 0x06, 0x5B}}, {"3344", {0x4F, 0x4F, 0x66, 0x66}},
        {"8888", {0x7F, 0x7F, 0x7F, 0x7F}},
    };
    for (const auto& [digits, codes] : cases) {
        type(QString::fromLatin1(digits));
        click("ButtonOK");
        EXPECT_EQ(DigitBuffer, codes) << digits;
        // None of the table codes has bit 0x80 set.
        for (std::uint8_t code : DigitBuffer) EXPECT_FALSE(code & 0x80) << "the decimal point stays dark";
    }
    EXPECT_TRUE(watcher.boxes.empty());
}

TEST_F(SegmentDemo, BlankFieldShowsTheBoxAndChangesNeitherBufferNorTimer) {
    // Sets the caption so the test can check that the box uses the application title.
    boardlink::SetApplicationTitle(QStringLiteral("QORVEL CO., LTD."));
    type(QStringLiteral("12 4"));
    click("ButtonOK");
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].text, "' ' is not a valid integer value.");
    EXPECT_EQ(watcher.boxes[0].caption, "QORVEL CO., LTD.");
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(DigitBuffer, (Digits{0, 0, 0, 0})) << "the first two fields are not stored either";
    EXPECT_FALSE(timer()->isActive());

    type(QStringLiteral("1234"));
    click("ButtonOK");
    type(QStringLiteral("   9"));
    click("ButtonOK");
    EXPECT_EQ(watcher.boxes.size(), 2u);
    EXPECT_EQ(DigitBuffer, (Digits{0x06, 0x5B, 0x4F, 0x66})) << "a running display keeps the old digits";
    EXPECT_TRUE(timer()->isActive());
    // The timer keeps ticking while the box is open: whatever it wrote are whole scans of the old digits.
    const Trace written = traffic();
    const Trace oldScan = {"write B 0x00", "write A 0x06", "write A 0x00", "write B 0x01",
                           "write A 0x5b", "write A 0x00", "write B 0x02", "write A 0x4f",
                           "write A 0x00", "write B 0x03", "write A 0x66", "write A 0x00"};
    ASSERT_EQ(written.size() % oldScan.size(), 0u);
    for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], oldScan[i % oldScan.size()]) << i;
}

TEST_F(SegmentDemo, CancelStopsTheScanWithoutWriting) {
    click("ButtonCancel");
    EXPECT_FALSE(timer()->isActive());
    click("ButtonOK");
    form->Timer1Timer();
    // Throws away the scan's writes so that the next check sees only what Cancel writes.
    traffic();
    click("ButtonCancel");
    EXPECT_FALSE(timer()->isActive());
    EXPECT_TRUE(traffic().empty()) << "port A stays blank from the last scan";

    type(QStringLiteral("7000"));
    click("ButtonOK");
    EXPECT_TRUE(timer()->isActive()) << "OK after Cancel resumes with the digits then in the fields";
    // 0x07 is the table code for 7.
    EXPECT_EQ(DigitBuffer[0], 0x07);
}

TEST_F(SegmentDemo, OkWhileRunningReloadsWithoutRestartingTheTimer) {
    click("ButtonOK");
    const int id = timer()->timerId();
    type(QStringLiteral("0001"));
    click("ButtonOK");
    EXPECT_EQ(timer()->timerId(), id);
    form->Timer1Timer();
    const Trace scan = traffic();
    // "0001" puts the code for 1 into the fourth digit. Its port A code write is scan entry 3 × 3
    // + 1 = 10.
    ASSERT_EQ(scan.size(), 12u);
    EXPECT_EQ(scan[10], "write A 0x06");
}

}  // namespace
