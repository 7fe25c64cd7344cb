// The transfers' file dialogs: the paste file, the XMODEM upload and download, the log.
#pragma once

#include "core/file_dialogs.h"

namespace pelmora {

inline constexpr std::string_view kBasicFilter =
    "Basic Files (*.BAS)|*.bas;*.BAS;*.[bB][aA][sS]|Text Files (*.TXT)|*.txt;*.TXT;*.[tT][xX]"
    "[tT]|All Files (*.*)|*.*";

// The paste's "from text file".
inline constexpr FileDialogOptions kOpenDialog1{
    "Open Existing File", ".bas", kBasicFilter, false, false, true, true};
// The XMODEM upload.
inline constexpr FileDialogOptions kOpenDialog2{"XModem LOAD", ".bas", kBasicFilter, false,
                                                false,         true,   true};
// The log file.
inline constexpr FileDialogOptions kSaveDialog1{"Save File As", ".txt", "",   true,
                                                true,           false,  false};
// The XMODEM download.
inline constexpr FileDialogOptions kSaveDialog2{"XModem SAVE", ".bas", "",   true,
                                                true,          false,  false};

}  // namespace pelmora
