// Path texts: lexical cleaning, joining outside relative paths to a base
// folder safely, file names made from display names. Both separators ("\" and
// "/") are understood everywhere; results use the platform's own.
#pragma once

#include <string>
#include <string_view>

namespace om {

// The path cleaned lexically: duplicate separators, "." elements and ".."
// elements (with the element before them) removed, no trailing separator. A
// drive ("C:"), a root or a "\\server" prefix is kept; ".." never climbs above
// a root. The empty path cleans to "".
std::string cleanPath(std::string_view p);

// base joined with a relative path that came from outside (an archive, a
// request, a record, another program's file). "" when rel is empty, rooted, a
// drive or network path, holds a ":" or a control character, has an element
// of only dots and spaces beyond "." and "..", an element ending in a dot or a
// space, or climbs out of base.
std::string safeJoin(std::string_view base, std::string_view rel);

// A file name made from a display name: characters Windows forbids in names
// and control characters become "_", at most 80 bytes (never cutting a UTF-8
// sequence), spaces and dots trimmed from both ends; a reserved device name
// (CON, NUL, COM1...) gets a "_" in front. May be "".
std::string safeName(std::string_view display);

// The last element of a path ("" for "").
std::string baseName(std::string_view p);
// Everything before the last separator ("" when there is none).
std::string dirName(std::string_view p);
// The extension of the last element with its dot (".exe"), "" when none.
std::string extOf(std::string_view p);
// The path with every separator turned into the platform's own.
std::string nativeSeps(std::string_view p);

}  // namespace om
