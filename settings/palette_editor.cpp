/*
 * Keeps the 16 colours being edited and the three components of the selected one in step. Each
 * change of a component, by hand or by a reset, ends in SpinEditChange, which packs red, green and
 * blue into the selected label, red in the low byte. While selected_ is -1 that step does nothing,
 * which lets an entry be loaded without changing a label.
 */
#include "settings/palette_editor.h"

#include <algorithm>

namespace pelmora {

ColourValue CaptionColour(ColourValue ground) {
    const int r = int(ground & 0xFF), g = int((ground >> 8) & 0xFF), b = int((ground >> 16) & 0xFF);
    const int luma = (2126 * r + 7152 * g + 722 * b) / 10000;
    return luma < 128 ? kWhiteColour : 0x000000;
}

PaletteEditor::PaletteEditor(const PaletteColours& editPalette, const PaletteColours& resetColours)
    : labels_(editPalette), reset_(resetColours) {
    ShowEntry(0);
}

void PaletteEditor::ShowEntry(int entry) {
    // Without this, the first SetSpin would store the new red with the old green and blue in the
    // label selected before.
    selected_ = -1;
    const ColourValue c = labels_[entry];
    SetSpin(0, int(c & 0xFF));
    SetSpin(1, int((c >> 8) & 0xFF));
    SetSpin(2, int((c >> 16) & 0xFF));
    selected_ = entry;
}

void PaletteEditor::Select(int entry) {
    if (entry >= 0 && entry < 16) ShowEntry(entry);
}

void PaletteEditor::SetSpin(int k, int value) {
    Spin[k] = std::clamp(value, 0, 255);
    SpinEditChange();
}

void PaletteEditor::SpinEditChange() {
    if (selected_ < 0) return;
    labels_[selected_] = ColourValue(Spin[0] + 256 * Spin[1] + 65536 * Spin[2]);
}

void PaletteEditor::ResetOne(bool ctrl, ColourRandom& random) {
    if (selected_ < 0) return;
    if (ctrl) {
        for (int k = 0; k < 3; ++k) SetSpin(k, random.NextByte());
        return;
    }
    const ColourValue c = reset_[selected_];
    SetSpin(0, int(c & 0xFF));
    SetSpin(1, int((c >> 8) & 0xFF));
    SetSpin(2, int((c >> 16) & 0xFF));
}

void PaletteEditor::ResetAll(bool ctrl, ColourRandom& random) {
    if (selected_ < 0) return;
    const int start = selected_;
    // Starting one past the selection makes the last step land on it again, so it is kept: from 5
    // the order is 6..15, then 0..5.
    for (int k = 1; k <= 16; ++k) {
        Select((start + k) % 16);
        ResetOne(ctrl, random);
    }
}

}  // namespace pelmora
