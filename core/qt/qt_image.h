// A core bitmap seen as a QImage, for painting and saving.
#pragma once

#include <QImage>

#include "core/bitmap.h"

namespace pelmora {

// Shares the bitmap's pixels (0xFFRRGGBB is Qt's RGB32): valid while the bitmap is unchanged.
inline QImage BitmapImage(const Bitmap& b) {
    return QImage(reinterpret_cast<const uchar*>(b.pixels.data()), b.width, b.height,
                  b.width * int(sizeof(Pixel)), QImage::Format_RGB32);
}

}  // namespace pelmora
