#include "app/windows/book_facts.h"

#include <map>
#include <string>

namespace {

// By book name; a session picks a handful, so it is never trimmed.
std::map<std::string, BookFacts, std::less<>> g_bookFacts;

}  // namespace

void RememberBookFacts(std::string_view name, std::string_view author, std::string_view intro) {
  BookFacts& facts = g_bookFacts[std::string(name)];
  facts.title = std::string(name);
  facts.author = std::string(author);
  facts.intro = std::string(intro);
}

BookFacts BookFactsFor(std::string_view name) {
  const auto found = g_bookFacts.find(name);
  if (found != g_bookFacts.end()) return found->second;
  BookFacts facts;
  facts.title = std::string(name);
  return facts;
}
