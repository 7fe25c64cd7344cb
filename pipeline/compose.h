// What the user sees: the graphics layer over the text layer, black graphics pixels
// letting the text show through.
#pragma once

#include "core/bitmap.h"
#include "terminal/text_layer.h"

namespace pelmora {

// `graphics` is null while the graphics layer is hidden. The text layer must be flushed.
void ComposeScreen(const TextLayer& text, const Bitmap* graphics, Bitmap& out);

}  // namespace pelmora
