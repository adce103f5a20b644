// UTF-8 <-> UTF-16 for the Windows implementation files.
#pragma once

#include <string>
#include <string_view>

namespace om::os::win {

// A copy for calls that take a zero-terminated text (names, paths, keys):
// empty when the text holds a zero byte, which would otherwise cut it short
// and name something else. Callers that pass an empty text on check hasZero.
std::wstring u16(std::string_view utf8);
// Every byte converted, zeros included, for calls that take a length.
std::wstring u16Counted(std::string_view utf8);
std::string u8(std::wstring_view utf16);

inline bool hasZero(std::string_view s) { return s.find('\0') != std::string_view::npos; }

}  // namespace om::os::win
