// Reading the settings files: lines ended by LF, CR LF or CR, blanks trimmed, integer literals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora {

class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text) {}
    // The next line without its ending; false at the end of the text.
    bool Next(std::string_view& line);

  private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Without leading and trailing blanks and control characters (every byte up to 0x20).
std::string_view Trim(std::string_view s);

// At most `count` characters of UTF-8 text, never splitting one.
std::string_view CutCharacters(std::string_view s, size_t count);

// Decimal, or hexadecimal after "0x" or "$", with an optional sign; nothing else, not even a
// blank. False when it is not such a literal or does not fit in 64 bits.
bool ParseIntLiteral(std::string_view s, int64_t& value);

// The file's bytes, or false when it cannot be read or is not a regular file (a FIFO or a
// device counts as no file, and opening it never waits). Only the first `limit` bytes are
// read: the settings files are a few dozen short lines.
bool ReadWholeFile(const std::string& path, std::string& bytes, size_t limit = 1 << 20);

}  // namespace pelmora
