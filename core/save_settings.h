#pragma once
// How books are saved, kept in "To configure.ini" beside the save directory (the same file,
// section "Save"): key "Format" (as-served, utf8, epub) and key "Script" (keep, simplified,
// traditional). The Catalog section is left as it is.

#include <string>
#include <string_view>

#include "core/book_format.h"
#include "core/script_conversion.h"

inline constexpr std::string_view kSaveSection = "Save";
inline constexpr std::string_view kSaveFormatKey = "Format";
inline constexpr std::string_view kSaveScriptKey = "Script";

// The stored format; as-served when the file or the key is missing or the value is none of
// the names (ASCII letter case aside).
BookFormat StoredSaveFormat();

// Stores `format` by its name; false when the file cannot be written, with the reason in
// `failure`.
bool StoreSaveFormat(BookFormat format, std::string* failure = nullptr);

// The stored script; keep when the file or the key is missing or the value is none of the
// names (ASCII letter case aside).
BookScript StoredSaveScript();

bool StoreSaveScript(BookScript script, std::string* failure = nullptr);
