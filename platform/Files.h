// Reading the files that pictures are loaded from.
#pragma once

#include "Types.h"

#include <bmp.h>

#include <memory>

namespace vcl {

// Opens a picture file for reading only, refusing writers while it is open; a
// file that another program holds open for writing is refused too (on Linux
// where a read lease can tell). Its bytes are then read by position, as far as
// the file holds them; a failing read raises EReadError "Stream read error".
// A failed open raises EFOpenError "Cannot open file "<path>". <reason>", with
// the path as the program named it and the system's reason for the failure.
std::unique_ptr<bmp::Source> OpenPictureFile(const String& path);

// Raises the failed open's EFOpenError; trailing blanks and periods of the
// reason are cut, as the error box adds its own period.
[[noreturn]] void RaiseOpenError(const String& path, String reason);

}  // namespace vcl
