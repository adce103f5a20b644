// UTF-8 <-> UTF-16 for the Windows implementation files.
#pragma once

#include <string>
#include <string_view>

namespace om::os::win {

std::wstring u16(std::string_view utf8);
std::string u8(std::wstring_view utf16);

}  // namespace om::os::win
