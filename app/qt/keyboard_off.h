// The picture laid over the top-right corner of the character area while keys go elsewhere.
#pragma once

#include <QImage>

namespace pelmora {

inline constexpr int kKeyboardOffSize = 150;

// 150 x 150, 24-bit, on black (the transparent colour): a white keyboard outline inside a red
// prohibition sign whose bar runs from top-left to bottom-right.
QImage KeyboardOffPicture();

}  // namespace pelmora
