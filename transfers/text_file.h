// Files as the transfers read and write them: text read as lines, each followed by CR LF;
// data written unchanged.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// Splits at CR LF, LF or CR and joins the lines with CR LF after every line (a last line
// without a line end gets one too). False when the file cannot be read; text is then empty.
bool ReadTextLines(const std::string& path, std::string& text);

// Creates or empties the file and writes data. False on any failure.
bool WriteWholeFile(const std::string& path, std::string_view data);

// Writes data to a new file beside path and renames it over path only once it is complete,
// so a failure (disk full, a file-size limit) leaves an old file as it was; the partial copy
// is removed. A symlink keeps pointing at its target, which gets the data. Something that is
// not a regular file (a device, a FIFO) is written in place. False on any failure.
bool SaveFileReplacing(const std::string& path, std::string_view data);

}  // namespace pelmora
