// The screen's part of the settings: colours, modes and cell tuning, both ways.
#pragma once

#include "settings/settings.h"
#include "terminal/screen.h"

namespace pelmora {

// Values only; the cell is measured and the glyph placement applied afterwards.
void ApplyScreenSettings(const Settings& s, Screen& screen);
void GatherScreenSettings(const Screen& screen, Settings& s);

}  // namespace pelmora
