#pragma once
// Whether a download is a web page (a "not found" page served with 200, say) rather than a
// book's text, decided from its first bytes as they arrive: after an optional UTF-8 BOM and
// white space, "<!doctype html" or "<html" in any letter case.

#include <string>
#include <string_view>

class WebPageCheck {
 public:
  enum class Verdict { kUndecided, kText, kWebPage };

  // Takes the body's next bytes; gives the verdict so far. Once decided it never changes, and
  // it is decided within the first 14 bytes after the BOM and the white space.
  Verdict Feed(std::string_view bytes);
  // The body has ended: what is still undecided is text.
  Verdict Finish();
  Verdict Current() const { return verdict_; }

 private:
  enum class Step { kBom, kSpace, kHead };
  void Take(unsigned char byte);

  Verdict verdict_ = Verdict::kUndecided;
  Step step_ = Step::kBom;
  int bomBytes_ = 0;  // how much of the BOM has been seen
  std::string head_;  // lower-cased bytes from the first that is no white space
};

// The same check over a whole body.
bool IsWebPage(std::string_view bytes);
