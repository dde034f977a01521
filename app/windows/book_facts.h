#pragma once
// What the result list said of the books the reader picked (author, introduction), kept by
// name for the save step: an EPUB names its author and describes the book with them.
// Window thread only.

#include <string_view>

#include "core/book_format.h"

// Remembers the author and the introduction of `name`, as the result row gave them.
void RememberBookFacts(std::string_view name, std::string_view author, std::string_view intro);

// The facts of `name` with its title set to it; only the title when no row named it.
BookFacts BookFactsFor(std::string_view name);
