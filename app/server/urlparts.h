// Reading the parts of a request line and its headers that the server acts on.
#pragma once

#include <string>
#include <string_view>

namespace om::http {

// Percent-decodes a URL path. False when an escape is malformed, or when the
// decoded path holds a NUL or a slash that came from "%2F".
bool decodePath(std::string_view raw, std::string& out);

// Finds the first value of a query parameter (form rules: "&" separates
// pairs, "+" is a space, percent escapes decoded, a pair holding ";" or a
// malformed escape skipped). False when the name is absent.
bool queryParam(std::string_view query, std::string_view name, std::string& value);

// The value of the first cookie of that name in a Cookie header ("" when none).
std::string cookieValue(std::string_view header, std::string_view name);

// Compares two texts in time that depends only on their lengths.
bool sameSecret(std::string_view a, std::string_view b);

// True when every character is a hexadecimal digit (either case).
bool allHex(std::string_view s);

}  // namespace om::http
