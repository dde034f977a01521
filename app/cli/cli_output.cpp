/*
 * Turns code-page texts into UTF-8 for the terminal and makes them inert. SequenceAt measures one
 * well-formed UTF-8 sequence, and OneLine walks a text by those sequences; TerminalLine,
 * InertLines and ResultLines build on OneLine. ResultJson and JsonString build JSON instead, where
 * escaping rather than replacement keeps each cell's text as converted.
 */
#include "app/cli/cli_output.h"

#include <algorithm>
#include <cstdio>

#include "text/code_page.h"

std::string TerminalText(std::string_view text) { return GbkToUtf8(text); }

namespace {

// The length of the well-formed UTF-8 sequence that starts at `i`, or 0 when none does.
size_t SequenceAt(std::string_view utf8, size_t i) {
  // A position past the end reads as 0, which no continuation range accepts, so a sequence cut
  // short by the end of the text measures 0 instead of reading beyond it.
  const auto byte = [&](size_t k) {
    return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
  };
  const auto continues = [&](size_t k, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte(k) >= low && byte(k) <= high;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continues(1) ? 2 : 0;
  // The narrowed second-byte ranges refuse overlong forms (E0 below A0, F0 below 90), UTF-16
  // surrogates (ED above 9F) and code points past U+10FFFF (F4 above 8F): ED A0 80, say, gives 0.
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return continues(1, low, high) && continues(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string OneLine(std::string_view utf8) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string line;
  line.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const size_t length = SequenceAt(utf8, i);
    if (byte == '\t' || byte == '\r' || byte == '\n') {
      line += ' ';
    } else if (byte < 0x20 || byte == 0x7F || length == 0) {
      // A byte that is no UTF-8 counts as a control too: a terminal in an 8-bit mode would
      // take a lone 0x9B as CSI.
      line += kReplacement;
    } else if (byte == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // Only a well-formed pair reaches this branch, because a lone C2 at the end has length 0 and
      // took the branch above: C2 85 becomes one U+FFFD and the walk moves past both bytes.
      line += kReplacement;  // U+0080 to U+009F
    } else {
      line.append(utf8.substr(i, length));
    }
    // A malformed byte is replaced on its own and the walk resumes at the next byte, so valid text
    // right after it is kept.
    i += length == 0 ? 1 : length;
  }
  return line;
}

std::string TerminalLine(std::string_view text) { return OneLine(TerminalText(text)); }

std::string InertLines(std::string_view utf8) {
  std::string lines;
  while (!utf8.empty()) {
    const size_t end = utf8.find('\n');
    lines += OneLine(utf8.substr(0, end));
    if (end == std::string_view::npos) break;
    lines += '\n';
    utf8.remove_prefix(end + 1);
  }
  return lines;
}

std::string ResultLines(const std::vector<ResultRow>& rows) {
  std::string lines;
  for (const ResultRow& row : rows) {
    for (size_t column = 0; column < row.size(); ++column) {
      if (column > 0) lines += '\t';
      lines += TerminalLine(row.Cell(column));
    }
    lines += '\n';
  }
  return lines;
}

std::string ResultJson(const std::vector<ResultRow>& rows) {
  std::string json = "[";
  for (size_t r = 0; r < rows.size(); ++r) {
    json += r == 0 ? "\n  [" : ",\n  [";
    for (size_t column = 0; column < rows[r].size(); ++column) {
      if (column > 0) json += ", ";
      json += JsonString(TerminalText(rows[r][column]));
    }
    json += ']';
  }
  json += rows.empty() ? "]\n" : "\n]\n";
  return json;
}

std::string JsonString(std::string_view utf8) {
  std::string json = "\"";
  for (const char c : utf8) {
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\b':
        json += "\\b";
        break;
      case '\f':
        json += "\\f";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          json += escaped;
        } else {
          json += c;
        }
    }
  }
  json += '"';
  return json;
}
