// Standard base64 (RFC 4648 alphabet with "=" padding).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace om {

std::string b64encode(std::string_view bytes);
// Strict padded decoding; line breaks (CR, LF) inside are skipped. Nothing for
// a character outside the alphabet, a wrong length or misplaced padding.
std::optional<std::string> b64decode(std::string_view text);
// True when every character is in the alphabet or "=" (no decoding).
bool b64alphabetOnly(std::string_view text);

}  // namespace om
