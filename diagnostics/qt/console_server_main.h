// The process as the console server: started with the shared block's name as its one
// argument, it shows the ring's text in a window of its own until that window is closed.
#pragma once

#include <string>

namespace pelmora {

// Exit codes: 1 there is no such block; 2 a name or block that is not the terminal's own, a
// block that cannot be mapped, or one cut short while it is read; 3 no window can be made.
// Each with a line on standard error. Otherwise the window was closed or destroyed.
int RunConsoleServer(const std::string& blockName, char* program);

}  // namespace pelmora
