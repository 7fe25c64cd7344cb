/*
 * Splits text into lines, trims and shortens them and turns literals into numbers, all by moving
 * bounds over the caller's bytes. The lines and pieces handed out are views, so the text behind
 * them must outlive them. Only the file reader copies, into a string the caller owns, which can
 * then be fed to the line reader.
 */
#include "settings/text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace pelmora {

bool LineReader::Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) {
        line = text_.substr(pos_);
        pos_ = text_.size();
        return true;
    }
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    // CR LF counts as one ending, so "a\r\nb" gives "a" and "b"; LF CR counts as two, with an
    // empty line between.
    if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    return true;
}

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

std::string_view CutCharacters(std::string_view s, size_t count) {
    size_t i = 0;
    for (size_t n = 0; i < s.size() && n < count; ++n) {
        const auto lead = static_cast<unsigned char>(s[i++]);
        // A stray byte that is no lead of a sequence counts as a character of its own.
        size_t more = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        // Bytes from 0xF8 up also pass the 0xE0 test above, so their count of two is taken back
        // here.
        if (lead >= 0xF8) more = 0;
        while (more-- > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return s.substr(0, i);
}

bool ParseIntLiteral(std::string_view s, int64_t& value) {
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    unsigned base = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (!s.empty() && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    uint64_t v = 0;
    const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    for (char c : s) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return false;
        // Tested before multiplying, so v never wraps. With v = 922337203685477580 and no minus, a
        // digit 7 passes and an 8 fails, because (limit - 8) / 10 is one less than v.
        if (v > (limit - d) / base) return false;
        v = v * base + d;
    }
    // Negated while unsigned: the magnitude 2^63, allowed only with a minus, has no positive
    // int64_t.
    value = negative ? int64_t(0 - v) : int64_t(v);
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, size_t limit) {
    // Without blocking: a FIFO or a device in the file's place must not hang the reader, and
    // only a regular file is read at all.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bytes.clear();
    char buf[4096];
    // A file longer than `limit` is cut there and still counts as read; a read error returns false
    // but leaves the bytes gathered so far.
    while (ok && bytes.size() < limit) {
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buf, size_t(n));
    }
    ::close(fd);  // errors on closing a file that was only read are of no interest
    return ok;
}

}  // namespace pelmora
