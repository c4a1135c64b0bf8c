// Every numeric field of every program against one table of texts that do not convert: each shows
// the error box with the text as the field shows it, and nothing reaches the port.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRegularExpression>
#include <map>
#include <set>

#include "boardlink/bus/bus.h"
#include "tests/support/allwindows.h"
#include "tests/support/demotest.h"
#include "tests/support/modalbox.h"

namespace {

// Texts a numeric field can show that are not a number: empty, blanks, a blank after or between
// digits. Each is padded with blanks to the field's width, as the field shows it; the ones longer
// than a field do not fit it, and the ones that padding makes a number (" 5" in two places) drop out.
const char* const kBadTexts[] = {"", " ", "  ", "   ", "5", "5 ", "12", " 5", " 5 ", "1 2", "12 "};

// The control a field's number is taken by; none where the field takes effect as typed.
const std::map<QString, QString> kTakenBy = {
    {QStringLiteral("MaskEditDelay"), QString()},
    {QStringLiteral("MaskEditData"), QStringLiteral("ButtonOK")},
    {QStringLiteral("MaskEdit7Segment1"), QStringLiteral("ButtonOK")},
    {QStringLiteral("MaskEdit7Segment2"), QStringLiteral("ButtonOK")},
    {QStringLiteral("MaskEdit7Segment3"), QStringLiteral("ButtonOK")},
    {QStringLiteral("MaskEdit7Segment4"), QStringLiteral("ButtonOK")},
    {QStringLiteral("MaskEditDac"), QStringLiteral("ButtonStart")},
};

std::set<QString> ShownBadTexts(int width) {
    std::set<QString> shown;
    for (const char* text : kBadTexts) {
        QString padded = QString::fromLatin1(text);
        if (padded.size() > width) continue;
        padded = padded.leftJustified(width, QLatin1Char(' '));
        // Blanks before the digits are allowed: what is bad is no digit, or a blank after one.
        const QString afterLeadingBlanks =
            padded.mid(padded.indexOf(QRegularExpression(QStringLiteral("[^ ]"))));
        if (padded.trimmed().isEmpty() || afterLeadingBlanks.contains(QLatin1Char(' '))) shown.insert(padded);
    }
    return shown;
}

template <class Form>
class EveryNumericField : public testsupport::DemoTest<Form> {};

TYPED_TEST_SUITE(EveryNumericField, testsupport::AllWindows);

TYPED_TEST(EveryNumericField, BadTextShowsTheBoxAndWritesNothing) {
    testsupport::ModalBoxWatcher watcher;
    auto& form = *this->form;
    const auto fields = form.template findChildren<boardlink::MaskEdit*>();
    for (boardlink::MaskEdit* field : fields) {
        const QString name = field->objectName();
        const auto taken = kTakenBy.find(name);
        ASSERT_NE(taken, kTakenBy.end()) << "a numeric field the table does not know: " << name.toStdString();
        QPushButton* button = nullptr;
        if (!taken->second.isEmpty()) {
            button = this->template child<QPushButton>(taken->second.toLatin1());
            ASSERT_TRUE(button);
        }

        const QString good = field->shownText();
        const std::uint8_t delay = boardlink::DelayTime;
        const bool timing = form.Timer1()->isActive();
        for (const QString& text : ShownBadTexts(field->maxLength())) {
            SCOPED_TRACE(name.toStdString() + " '" + text.toStdString() + "'");
            field->setShownText(text);
            ASSERT_EQ(field->shownText(), text);
            if (button) this->click(taken->second.toLatin1());
            ASSERT_EQ(watcher.boxes.size(), 1u);
            EXPECT_EQ(watcher.boxes[0].text, QStringLiteral("'%1' is not a valid integer value.").arg(text));
            EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
            EXPECT_EQ(this->traffic(), std::vector<std::string>{});
            EXPECT_EQ(boardlink::DelayTime, delay);
            EXPECT_EQ(form.Timer1()->isActive(), timing);
            watcher.boxes.clear();
        }
        field->setShownText(good);
        EXPECT_TRUE(watcher.boxes.empty()) << name.toStdString() << " back to '" << good.toStdString() << "'";
        this->traffic();
    }
}

}  // namespace
