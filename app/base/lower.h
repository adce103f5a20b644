// Unicode simple lower case of UTF-8 text (one code point to one code point).
#pragma once

#include <string>
#include <string_view>

namespace om {

// Every code point lower-cased by the simple mapping; invalid UTF-8 bytes are
// kept as they are.
std::string lowerText(std::string_view utf8);
// One code point's simple lower case.
char32_t lowerChar(char32_t c);

}  // namespace om
