// The character screen's size: the screen, its grid and everything that draws it use these.
#pragma once

namespace pelmora {

constexpr int kCols = 80;
constexpr int kRows = 24;

}  // namespace pelmora
