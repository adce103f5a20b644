// libFuzzer target for the JSON reader: on the same bytes it must accept
// exactly what nlohmann's parser accepts and build the same value, both for a
// whole text and for the first value of a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../base/json_same.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view s(reinterpret_cast<const char*>(data), size);

  om::Json mine;
  bool ok = om::parseJson(s, mine);
  om::Json ref = om::Json::parse(s.begin(), s.end(), nullptr, false);
  if (ok == ref.is_discarded()) std::abort();
  if (ok ? !sameValue(mine, ref) : !mine.is_null()) std::abort();

  om::Json first, refFirst;
  bool firstOk = om::parseFirstJson(s, first);
  nlohmann::detail::json_sax_dom_parser<om::Json> sax(refFirst, false);
  bool refOk = om::Json::sax_parse(s, &sax, nlohmann::detail::input_format_t::json, false) && !sax.is_errored();
  if (firstOk != refOk) std::abort();
  if (firstOk && !sameValue(first, refFirst)) std::abort();
  return 0;
}
