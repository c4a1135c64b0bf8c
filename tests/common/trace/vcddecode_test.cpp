// The waveforms as sigrok decodes them: three programs' own windows drive the in-process board,
// the tracer writes the VCD with the virtual clock's times, and sigrok-cli's protocol decoders read
// the conversation back.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>

#include "boardlink/frame/form.h"
#include "displays/lcd/lcd.h"
#include "displays/segment/segment.h"
#include "inputs/adc0832/adc0832.h"
#include "tests/common/trace/tracefixture.h"

namespace {

// Twelve clocks a conversation: start, SGL/DIF, ODD/SIGN, then nine data clocks.
const QString kAdcSpi =
    QStringLiteral("spi:cs=pc3:cs_polarity=active-low:clk=pc2:mosi=pc0:miso=pc4:wordsize=12");

// The annotations of one decoder, one per line as sigrok-cli prints them ("spi-1: 0A5").
struct Decoded {
    int exitCode = -1;
    QStringList values;
    QString errors;
};

class VcdDecode : public tracetest::TraceTest {
protected:
    void SetUp() override {
        sigrok = QStandardPaths::findExecutable(QStringLiteral("sigrok-cli"));
        if (sigrok.isEmpty()) GTEST_SKIP() << "sigrok-cli is not installed";
        ASSERT_TRUE(dir.isValid());
    }

    template <class Form>
    std::unique_ptr<Form> open(board::ModuleKind kind, const QString& delay) {
        plug(kind);
        auto form = boardlink::DemoForm::Create<Form>();
        form->Timer1()->stop();  // the test hands out the ticks
        form->show();
        if (auto* edit = form->template findChild<boardlink::MaskEdit*>(QStringLiteral("MaskEditDelay")))
            edit->setShownText(delay);
        return form;
    }
    void click(QWidget* form, const char* name) {
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(w) << name;
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
    }

    // Ends the recording and runs the decoder over the file.
    Decoded decode(const QString& decoder, const QString& annotation) {
        const tracetest::VcdFile file = finish();
        EXPECT_EQ(file.error, "");
        const QString path = dir.filePath(QStringLiteral("trace.vcd"));
        std::ofstream(path.toStdString()) << vcd.str();
        QProcess run;
        run.start(sigrok, {QStringLiteral("-i"), path, QStringLiteral("-P"), decoder, QStringLiteral("-A"),
                           annotation});
        Decoded d;
        if (!run.waitForFinished(120'000)) return d;
        d.exitCode = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : 128 + 6;
        d.errors = QString::fromLocal8Bit(run.readAllStandardError());
        const QStringList lines =
            QString::fromLocal8Bit(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) d.values << line.section(QLatin1Char(':'), 1).trimmed();
        return d;
    }

    QString sigrok;
    QTemporaryDir dir;
};

TEST_F(VcdDecode, AdcConversationThroughSpiGivesTheKnobs) {
    record();  // from the program's start, as --trace does: the mode word tells the PPI's directions
    auto form = open<inputs::adc0832::TFormAdc0832>(board::ModuleKind::Adc, QStringLiteral("01"));
    const int ch0 = 0xA5, ch1 = 0x3C;
    board.setKnob(0, 5.0 * ch0 / 255, port.now());
    board.setKnob(1, 5.0 * ch1 / 255, port.now());
    form->Timer1Timer();
    // The program reads DO after each falling edge, so a rising edge samples the bit read just
    // before: the word's low byte.
    const Decoded d = decode(kAdcSpi, QStringLiteral("spi=miso-data"));
    ASSERT_EQ(d.exitCode, 0) << d.errors.toStdString();
    ASSERT_EQ(d.values.size(), 2) << d.values.join(' ').toStdString();
    EXPECT_EQ(d.values[0].toInt(nullptr, 16) & 0xFF, ch0);
    EXPECT_EQ(d.values[1].toInt(nullptr, 16) & 0xFF, ch1);
}

TEST_F(VcdDecode, AdcRequestThroughSpiSelectsTheChannel) {
    record();
    auto form = open<inputs::adc0832::TFormAdc0832>(board::ModuleKind::Adc, QStringLiteral("00"));
    form->Timer1Timer();
    const Decoded d = decode(kAdcSpi, QStringLiteral("spi=mosi-data"));
    ASSERT_EQ(d.exitCode, 0) << d.errors.toStdString();
    // Start bit, single-ended, ODD = channel; DI is left where the request put it for the data clocks.
    ASSERT_EQ(d.values.size(), 2) << d.values.join(' ').toStdString();
    EXPECT_EQ(d.values[0].toInt(nullptr, 16) >> 9, 0b110);
    EXPECT_EQ(d.values[1].toInt(nullptr, 16) >> 9, 0b111);
}

TEST_F(VcdDecode, LcdNibblesThroughParallel) {
    auto form = open<displays::lcd::TFormLcd>(board::ModuleKind::Lcd, QStringLiteral("01"));
    record();
    form->FormCreate();  // the start sequence again, recorded: mode word and the LCD's start-up
    click(form.get(), "ButtonOk");
    const Decoded d =
        decode(QStringLiteral("parallel:clk=pa2:d0=pa4:d1=pa5:d2=pa6:d3=pa7:clock_edge=falling"),
               QStringLiteral("parallel=items"));
    // This sigrok version's parallel decoder may abort (134) after its output is complete.
    ASSERT_TRUE(d.exitCode == 0 || d.exitCode == 134) << d.exitCode << d.errors.toStdString();
    QString nibbles;
    for (const QString& v : d.values) nibbles += QString::number(v.toInt(nullptr, 16), 16).toUpper();
    // The mode word takes E from an undriven input (high) to a low output: one edge with 0 on it.
    // Then the 8-bit start-up nibbles, and 4-bit mode; "QORVEL" is 51 4F 52 56 45 4C.
    EXPECT_TRUE(nibbles.startsWith(QStringLiteral("03332"))) << nibbles.toStdString();
    EXPECT_TRUE(nibbles.contains(QStringLiteral("514F5256454C"))) << nibbles.toStdString();
    // Line 2 goes to DDRAM 0x40 (command 0xC0), then "Vesper".
    EXPECT_TRUE(nibbles.contains(QStringLiteral("C056657370657220"))) << nibbles.toStdString();
    EXPECT_EQ(board.snapshot(port.now()).lcd.lines[0], "QORVEL VANTIX-5 ");
}

TEST_F(VcdDecode, SegmentDigitsThroughSevenSegment) {
    record();
    auto form = open<displays::segment::TForm7Segment>(board::ModuleKind::SevenSegment, QStringLiteral("01"));
    const char* fields[] = {"MaskEdit7Segment1", "MaskEdit7Segment2", "MaskEdit7Segment3",
                            "MaskEdit7Segment4"};
    const char* digits[] = {"2", "0", "7", "5"};
    for (int k = 0; k < 4; ++k)
        form->findChild<boardlink::MaskEdit*>(QString::fromLatin1(fields[k]))->setShownText(digits[k]);
    click(form.get(), "ButtonOK");
    form->Timer1()->stop();
    form->Timer1Timer();
    form->Timer1Timer();
    const Decoded d = decode(QStringLiteral("seven_segment:a=pa0:b=pa1:c=pa2:d=pa3:e=pa4:f=pa5:g=pa6:dp=pa7"),
                             QStringLiteral("seven_segment"));
    ASSERT_EQ(d.exitCode, 0) << d.errors.toStdString();
    // Before the mode word every port is an input and shows high: all segments and the point, "8.".
    // Then two scans of the four digits (the blanking between digits decodes to nothing).
    EXPECT_EQ(d.values.join(QString()).toStdString(), "8.20752075");
}

}  // namespace
