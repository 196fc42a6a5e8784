// Files named by Windows paths, and reading them for pictures.
#pragma once

#include "Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

// The host path of a path the program names. On Windows nothing changes. Elsewhere
// a drive path X:\a\b becomes <drive root>/drive_x/a/b, where the drive root is
// the data folder beside the executable (..\share\memorygame), ".." stops at the
// drive's root as it does on Windows, and backslashes become slashes.
std::string HostPath(const String& path);

// The folder that holds the drive_x folders.
std::string DriveRoot();
// Points the drive folders elsewhere (tests use a temporary folder); "" restores the default.
void SetDriveRoot(const std::string& folder);

// Reads a whole file, at most maxBytes of it, opened for reading only. A file that
// another program holds open for writing is refused where the host can tell (on
// Linux, when a read lease cannot be taken). A failed open raises EFOpenError
// "Cannot open file "<path>". <reason>", with the path as the program named it.
std::vector<std::uint8_t> ReadFileForPicture(const String& path, std::size_t maxBytes);

}  // namespace vcl
