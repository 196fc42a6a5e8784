// Inside the Linux back end: where the Windows paths that the program names lie
// on this system. Only the back end and its tests include this.
#pragma once

#include "platform/TestHooks.h"
#include "platform/Types.h"

#include <string>
#include <vector>

namespace vcl::detail {

// The folders that hold the drive folders (drive_c, drive_d, ...), looked in
// in this order: the player's own, $XDG_DATA_HOME/memorygame (by default
// ~/.local/share/memorygame; a relative XDG_DATA_HOME is ignored, as the XDG
// rules say), then the one installed with the program, <bin>/../share/memorygame.
std::vector<std::string> DriveRoots();
// (SetDriveRoots, in TestHooks.h, points them elsewhere.)

// A path under one drive folder: X:\a\b becomes <root>/drive_x/a/b, ".." stops
// at the drive's root as it does on Windows, and backslashes become slashes. A
// path without a drive is only given slashes.
std::string HostPath(const String& path, const std::string& root);

// The host file of a path, file by file: under the first drive folder that
// holds something of that name, else under the last.
std::string FindHostFile(const String& path);

}  // namespace vcl::detail
