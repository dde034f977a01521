#include "app/search_request.h"

#include "text/bytes.h"
#include "text/code_page.h"
#include "text/url_encode.h"
#include "web/fetch.h"
#include "web/site_patterns.h"

namespace {

// Whether the body decodes into a text that is not empty (Utf8ToGbk stops at a zero byte).
// Only a body that starts with a byte of 0x80 or more needs the decoding to tell.
bool HasText(std::string_view bodyUtf8) {
  if (bodyUtf8.empty() || bodyUtf8.front() == '\0') return false;
  return static_cast<unsigned char>(bodyUtf8.front()) < 0x80 || !Utf8ToGbk(bodyUtf8).empty();
}

}  // namespace

std::string SearchBody(std::string_view keyword) {
  std::string body(kSearchBodyPrefix);
  body += UrlEncode(keyword, /*keepPlain=*/false, /*toUtf8=*/true);
  body += kSearchBodySuffix;
  return body;
}

std::string SearchAddress(std::string_view novelHost) {
  return "http://" + std::string(novelHost) + std::string(kSearchPath);
}

std::string SearchRequest(SearchPage& slot, const SearchAttempt& attempt,
                          const std::atomic<bool>* abort) {
  const std::string body = SearchBody(attempt.keyword);
  FetchParams params;
  params.method = 1;
  params.bodyText = body;
  params.abort = abort;
  std::string answer{BytesView(FetchBytes(SearchAddress(attempt.novelHost), params))};
  if (!HasText(answer)) return "";
  slot.Deliver(attempt.searchNumber, answer);
  return answer;
}
