#pragma once
// Files written whole, never half: new bytes go to a fresh file beside the old one, which is
// renamed over it only once every byte is on disk.
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace pelmora {

// Every byte of `data` to `fd`. Past a file-size limit the write fails (EFBIG) instead of the
// signal ending the program.
bool WriteWhole(int fd, std::string_view data);

// `data` to a fresh, uniquely named file in `target`'s folder, with `old`'s permission bits
// (and its owner, for root) when given, synced and renamed over `target`. False with the
// `errno` of the step that failed; the fresh file is removed then.
bool ReplaceBeside(const std::string& target, std::string_view data, const struct stat* old);

}  // namespace pelmora
