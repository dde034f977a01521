/*
 * Decides from a body's first bytes whether it opens like an HTML document, keeping its step, BOM
 * progress and lower-cased head between Feed calls so the body may arrive split anywhere. Bytes
 * pass through the BOM, white-space and head steps in that order. Finish turns anything still
 * undecided into text, and IsWebPage runs both over one buffer.
 */
#include "core/web_page_check.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kDoctype = "<!doctype html";
constexpr std::string_view kHtml = "<html";

bool IsSpace(unsigned char byte) {
  return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || byte == '\f' ||
         byte == '\v';
}

char Lower(unsigned char byte) {
  return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
}

}  // namespace

WebPageCheck::Verdict WebPageCheck::Feed(std::string_view bytes) {
  // Bytes after the deciding one are never taken, so head_ holds at most 14 bytes.
  for (size_t at = 0; at < bytes.size() && verdict_ == Verdict::kUndecided; ++at) {
    Take(static_cast<unsigned char>(bytes[at]));
  }
  return verdict_;
}

WebPageCheck::Verdict WebPageCheck::Finish() {
  if (verdict_ == Verdict::kUndecided) verdict_ = Verdict::kText;
  return verdict_;
}

void WebPageCheck::Take(unsigned char byte) {
  if (step_ == Step::kBom) {
    if (byte == static_cast<unsigned char>(kBom[static_cast<size_t>(bomBytes_)])) {
      if (++bomBytes_ == static_cast<int>(kBom.size())) step_ = Step::kSpace;
      return;
    }
    // A BOM begun and broken off: its first byte is the first that is no white space.
    if (bomBytes_ > 0) {
      verdict_ = Verdict::kText;
      return;
    }
    step_ = Step::kSpace;
  }
  if (step_ == Step::kSpace) {
    if (IsSpace(byte)) return;
    step_ = Step::kHead;
  }
  head_.push_back(Lower(byte));
  // Example: "<HTML" lowers to "<html" and decides a web page; "<hx" is a prefix of neither marker
  // and decides text.
  if (head_ == kDoctype || head_ == kHtml) {
    verdict_ = Verdict::kWebPage;
  } else if (!kDoctype.starts_with(head_) && !kHtml.starts_with(head_)) {
    verdict_ = Verdict::kText;
  }
}

bool IsWebPage(std::string_view bytes) {
  WebPageCheck check;
  check.Feed(bytes);
  return check.Finish() == WebPageCheck::Verdict::kWebPage;
}
