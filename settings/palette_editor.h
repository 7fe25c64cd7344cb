// The palette editor's logic: 16 label colours, one selected entry and the three spin edits
// of its red, green and blue. The dialog shows this state and forwards its events.
#pragma once

#include <cstdint>

#include "core/palette.h"

namespace pelmora {

// Random component values for "Reset" with Ctrl held.
class ColourRandom {
  public:
    virtual ~ColourRandom() = default;
    virtual uint8_t NextByte() = 0;  // 0..255, each independent
};

// A caption readable on its ground: white on dark colours, black on light ones.
ColourValue CaptionColour(ColourValue ground);

class PaletteEditor {
  public:
    // `FormCreate`: the labels take the working copy; entry 0 is selected.
    PaletteEditor(const PaletteColours& editPalette, const PaletteColours& resetColours);

    // `PALnClick`.
    void Select(int entry);
    // `SpinEditChange`, after the dialog has stored a spin edit's new value in Spin[k].
    void SpinEditChange();
    // Sets one spin edit as the dialog's spin edit does: the change recolours the label.
    void SetSpin(int k, int value);
    // "Reset ONE", "Reset ALL": random values with Ctrl held, else the reset colours.
    void ResetOne(bool ctrl, ColourRandom& random);
    void ResetAll(bool ctrl, ColourRandom& random);

    int Selected() const { return selected_; }
    const PaletteColours& LabelColours() const { return labels_; }
    ColourValue Caption(int entry) const { return CaptionColour(labels_[entry]); }

    int Spin[3] = {0, 0, 0};  // red, green, blue: SpinEdit1..3

  private:
    void ShowEntry(int entry);

    PaletteColours labels_;
    PaletteColours reset_;
    int selected_ = -1;  // -1 while the editor itself sets the spin edits
};

}  // namespace pelmora
