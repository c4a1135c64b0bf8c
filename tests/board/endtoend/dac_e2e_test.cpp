/*
 * Types codes into the DAC window and checks the board's output voltage after OK, formatted to two
 * decimals.
 */
#include "outputs/dac/dac.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

class DacDemo : public boardtest::EndToEnd<outputs::dac::TFormDac> {};

TEST_F(DacDemo, TypedCodesBecomeVolts) {
    open(board::ModuleKind::Dac);
    const struct {
        const char* text;
        const char* volts;
    } cases[] = {{"128", "2.51"}, {"255", "5.00"}, {"  0", "0.00"}, {"300", "0.86"}};  // 300: low byte 44
    for (const auto& c : cases) {
        type("MaskEditData", c.text);
        click("ButtonOK");
        EXPECT_EQ(QString::number(snap().dacVolts, 'f', 2), c.volts) << c.text;
    }
}

}  // namespace
