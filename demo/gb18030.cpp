/*
 * Converts between UTF-8 and GB18030 through ICU's one-shot ucnv_convert. Each conversion runs
 * twice: once to measure the output, then again into a buffer of that size. Any failure gives an
 * empty string, the same result as empty input.
 */
#include "demo/gb18030.h"

#include <unicode/ucnv.h>

namespace {

// ucnv_convert opens and closes its two converters itself; a first pass finds the size.
std::string Convert(const char* to, const char* from, std::string_view bytes) {
  // Empty input returns at once, without a call to ICU.
  if (bytes.empty()) return {};
  const auto length = static_cast<int32_t>(bytes.size());
  UErrorCode error = U_ZERO_ERROR;
  const int32_t needed = ucnv_convert(to, from, nullptr, 0, bytes.data(), length, &error);
  // Measuring with a null buffer reports U_BUFFER_OVERFLOW_ERROR together with the needed length,
  // so only other failures stop here.
  if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error)) return {};
  std::string out(static_cast<size_t>(needed), '\0');
  error = U_ZERO_ERROR;
  const int32_t written = ucnv_convert(to, from, out.data(), needed, bytes.data(), length, &error);
  if (U_FAILURE(error)) return {};
  out.resize(static_cast<size_t>(written));
  return out;
}

}  // namespace

std::string Utf8ToGb18030(std::string_view utf8) { return Convert("gb18030", "UTF-8", utf8); }

std::string Gb18030ToUtf8(std::string_view gb18030) { return Convert("UTF-8", "gb18030", gb18030); }
