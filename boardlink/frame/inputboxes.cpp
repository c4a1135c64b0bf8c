/*
 * Shows bits 4 to 7 of a byte as "0" or "1" texts in four line edits, bit 4 in the first box.
 */
#include "boardlink/frame/inputboxes.h"

#include <QLineEdit>

namespace boardlink {

std::array<QString, 4> UpperNibbleTexts(std::uint8_t value) {
    std::array<QString, 4> texts;
    // For 0xA0 the texts are 0, 1, 0, 1.
    for (int k = 0; k < 4; ++k) texts[k] = QString::number((value >> (4 + k)) & 1);
    return texts;
}

void ShowUpperNibble(std::uint8_t value, const std::array<QLineEdit*, 4>& boxes) {
    const std::array<QString, 4> texts = UpperNibbleTexts(value);
    for (int k = 0; k < 4; ++k) boxes[k]->setText(texts[k]);
}

}  // namespace boardlink
