#include "app/cli/cli_output.h"

#include <algorithm>
#include <cstdio>

#include "text/code_page.h"

std::string TerminalText(std::string_view text) { return GbkToUtf8(text); }

std::string OneLine(std::string_view utf8) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string line;
  line.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (byte == '\t' || byte == '\r' || byte == '\n') {
      line += ' ';
    } else if (byte < 0x20 || byte == 0x7F) {
      line += kReplacement;
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080 to U+009F
      line += kReplacement;
      ++i;
    } else {
      line += static_cast<char>(byte);
    }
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
