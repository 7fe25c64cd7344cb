// The process as the console server: started with the shared block's name as its one
// argument, it shows the ring's text in a window of its own until that window is closed.
#pragma once

#include <string>

namespace pelmora {

// Exit codes: 1 the block cannot be opened, 2 it cannot be mapped, 3 no window can be made;
// otherwise the window was closed.
int RunConsoleServer(const std::string& blockName, char* program);

}  // namespace pelmora
