#pragma once
// What the command line prints. Texts are GB18030 inside; the terminal gets UTF-8.

#include <string>
#include <string_view>
#include <vector>

#include "core/result_rows.h"

// The text in the terminal's encoding (UTF-8).
std::string TerminalText(std::string_view text);

// `utf8` with every TAB, CR and LF written as one space, and every other C0 or C1 control
// character, DEL and every byte that is not part of well-formed UTF-8 as U+FFFD, so that
// nothing a site wrote can drive the terminal.
std::string OneLine(std::string_view utf8);

// A text as one inert line for the terminal: OneLine(TerminalText(text)).
std::string TerminalLine(std::string_view text);

// `utf8` of several lines (the usage text, say) made inert line by line: each LF stays, each
// line is written as OneLine writes it.
std::string InertLines(std::string_view utf8);

// One line per row, in order: its cells in UTF-8, TAB-separated, each ended by LF. Each cell
// is written as TerminalLine writes it, so a row never spans two lines.
std::string ResultLines(const std::vector<ResultRow>& rows);

// One JSON array holding one array per row, each of its cells as they stand (UTF-8 strings),
// ended by LF.
std::string ResultJson(const std::vector<ResultRow>& rows);

// `utf8` as a JSON string: quoted, with '"', '\' and every control character escaped.
std::string JsonString(std::string_view utf8);
