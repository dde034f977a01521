#pragma once
// The demo site's own way to GB18030: the site writes its books in GB18030, whatever code page
// the tool's text layer speaks, so it converts with ICU directly.

#include <string>
#include <string_view>

// The GB18030 bytes of UTF-8 `utf8`: GBK's characters keep their GBK bytes, the others get
// GB18030's own (e.g. U+4DAE FE 9F, U+20000 95 32 82 36). Invalid UTF-8 becomes substitutes.
std::string Utf8ToGb18030(std::string_view utf8);

// The UTF-8 form of GB18030 bytes; invalid bytes become substitutes.
std::string Gb18030ToUtf8(std::string_view gb18030);
