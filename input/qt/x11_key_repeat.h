// Key repeat on X11 without false releases. The X server repeats a held key as a release and a
// press with the same time stamp, and Qt tells a repeat from a real release only when the press
// is already in its queue; on a loaded machine it is not always there, and a held F5 or Alt+.
// would act several times. The keyboard extension can send repeats as presses alone. Kept apart
// from the Qt code: the X11 headers define macros that clash with Qt's names.
#pragma once

namespace pelmora {

// Asks the X server for repeats without releases on the application's connection; whether it
// does. False on other platforms, where the build has no X11, or where the server cannot.
bool UseDetectableKeyRepeat();

}  // namespace pelmora
