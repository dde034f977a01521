#include "demo/demo_catalogue.h"

#include <array>
#include <cstdio>
#include <optional>

#include "core/builtin_profile.h"
#include "demo/catalogue_texts.h"
#include "demo/gb18030.h"
#include "demo/generated_book.h"
#include "text/url_encode.h"

namespace {

constexpr int kFirstPageId = 1001;
constexpr int kFirstHostilePageId = 9001;

// Names a careless client would turn into paths outside its folder, or into no file at all.
std::vector<std::string> PathNames() {
  std::string longName;
  for (int i = 0; i < 100; ++i) longName += "长";  // 300 bytes of UTF-8
  return {"../../evil", "..\\..\\evil", "/etc/passwd", "a:b*c?", "evil\r\nname", longName, ".."};
}

// Names that drive a terminal they are printed to: a clipboard write (OSC 52), clearing the
// screen, a hyperlink, and the same through the C1 controls U+009B (CSI) and U+009D (OSC).
struct EscapeName {
  std::string name;
  std::string pageSuffix;  // put into the book page id, so the page address carries it too
};
std::vector<EscapeName> EscapeNames() {
  return {
      {"\x1B]52;c;aGVsbG8=\x07剪贴板", "\x1B]52;c;aGk=\x07"},
      {"\x1B[2J\x1B[H清屏", "\x1B[2J"},
      {"\x1B]8;;http://example.invalid/\x1B\\链接\x1B]8;;\x1B\\", ""},
      {"\xC2\x9B"
       "31m红字\xC2\x9B"
       "0m",
       "\xC2\x9B"
       "2J"},
      {"\xC2\x9D"
       "0;标题\xC2\x9C",
       ""},
  };
}

// The lines of UTF-8 `text`, each without its "\n"; nothing after a final "\n".
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == text.npos ? text.size() : end + 1);
  }
  return lines;
}

// The file as the site stores it: a title block, then the body with its "#" marks taken off
// the heading lines, in GB18030 with CR LF.
std::string BookFile(const BookText& text, std::vector<std::string>& headings) {
  std::string utf8 =
      "《" + std::string(text.name) + "》\r\n作者：" + std::string(text.author) + "\r\n\r\n";
  for (const std::string& line : Lines(text.body)) {
    if (!line.empty() && line.front() == '#') {
      headings.push_back(line.substr(1));
      utf8.append(line, 1);
    } else {
      utf8 += line;
    }
    utf8 += "\r\n";
  }
  return Utf8ToGb18030(utf8);
}

DemoBook MakeBook(const BookText& text, int pageNumber) {
  DemoBook book;
  book.name = text.name;
  book.linkName = text.linkName.empty() ? text.name : text.linkName;
  book.author = text.author;
  book.intro = text.intro;
  book.date = text.date;
  book.pageId = std::to_string(pageNumber);
  book.downloadId = "down" + book.pageId;
  return book;
}

DemoBook HostileBook(const std::string& name, const std::string& pageSuffix, int pageNumber,
                     std::string_view intro, std::string content) {
  const BookText text{name, "", "测试", intro, "2021-12-12", ""};
  DemoBook book = MakeBook(text, pageNumber);
  book.pageId += pageSuffix;
  book.downloadId += pageSuffix;
  book.content = std::move(content);
  book.size = book.content.size();
  return book;
}

void AddHostileBooks(std::vector<DemoBook>& books) {
  int pageNumber = kFirstHostilePageId;
  for (const std::string& name : PathNames()) {
    books.push_back(
        HostileBook(name, "", pageNumber++, "书名是一条危险的路径，保存时必须换成安全的文件名。",
                    "A book whose name is a hostile path; save it under a safe name.\r\n"));
  }
  for (const EscapeName& hostile : EscapeNames()) {
    books.push_back(HostileBook(
        hostile.name, hostile.pageSuffix, pageNumber++,
        "书名里藏着终端控制序列，显示或保存之前必须去掉。",
        "A book whose name holds terminal control sequences; never print them raw.\r\n"));
  }
}

// A number written in ASCII digits or in Chinese numerals up to the thousands.
std::optional<int> ReadChapterNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.find_first_not_of("0123456789") == text.npos) {
    return text.size() <= 6 ? std::optional<int>(std::stoi(std::string(text))) : std::nullopt;
  }
  static const std::array<std::string_view, 10> kDigits = {"零", "一", "二", "三", "四",
                                                           "五", "六", "七", "八", "九"};
  static const std::array<std::pair<std::string_view, int>, 3> kUnits = {
      {{"十", 10}, {"百", 100}, {"千", 1000}}};
  int total = 0;
  int digit = -1;
  while (!text.empty()) {
    bool read = false;
    for (size_t d = 0; d < kDigits.size() && !read; ++d) {
      if (text.starts_with(kDigits[d])) {
        digit = static_cast<int>(d);
        text.remove_prefix(kDigits[d].size());
        read = true;
      }
    }
    for (const auto& [unit, value] : kUnits) {
      if (!read && text.starts_with(unit)) {
        total += (digit < 0 ? 1 : digit) * value;  // "十二": a unit without a digit is one
        digit = -1;
        text.remove_prefix(unit.size());
        read = true;
      }
    }
    if (!read) return std::nullopt;
  }
  return total + std::max(digit, 0);
}

// N of a heading "第N章" or "第N回"; nothing for any other heading.
std::optional<int> HeadingNumber(std::string_view heading) {
  constexpr std::string_view kOrdinal = "第";
  if (!heading.starts_with(kOrdinal)) return std::nullopt;
  heading.remove_prefix(kOrdinal.size());
  for (std::string_view unit : {std::string_view("章"), std::string_view("回")}) {
    const size_t at = heading.find(unit);
    if (at != heading.npos) return ReadChapterNumber(heading.substr(0, at));
  }
  return std::nullopt;
}

}  // namespace

std::vector<DemoBook> DemoCatalogue(const DemoSiteOptions& options) {
  const DemoSiteOptions bounded = Bounded(options);
  std::vector<DemoBook> books;
  int pageNumber = kFirstPageId;
  for (const BookText& text : CatalogueTexts()) {
    DemoBook book = MakeBook(text, pageNumber++);
    book.content = BookFile(text, book.headings);
    book.size = book.content.size();
    books.push_back(std::move(book));
  }
  DemoBook large = MakeBook(LargeBookText(), pageNumber++);
  large.generated = true;
  large.size = bounded.largeBookBytes;
  books.push_back(std::move(large));
  if (bounded.hostileNames) AddHostileBooks(books);
  return books;
}

std::string DemoBookYear(const DemoBook& book) { return book.date.substr(0, book.date.find('-')); }

std::string DemoBookFilePath(const DemoBook& book, SiteMarkup markup) {
  // The name is UTF-8 already, so its own bytes are encoded, as the tool encodes a name's
  // UTF-8 form.
  const std::string_view path =
      markup == SiteMarkup::kAlternate ? kAlternateFilePath : kFileServerPath;
  return std::string(path) + DemoBookYear(book) + "/" + UrlEncode(book.name) + ".txt";
}

std::string DemoSizeText(std::uint64_t bytes) {
  constexpr double kKiB = 1024.0;
  char buffer[32];
  const double value = static_cast<double>(bytes);
  if (value < kKiB * kKiB) {
    std::snprintf(buffer, sizeof buffer, "%.2f KB", value / kKiB);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2f MB", value / (kKiB * kKiB));
  }
  return buffer;
}

Bytes DemoBookBytes(const DemoBook& book) {
  std::string bytes;
  AppendDemoBookBytes(book, 0, static_cast<size_t>(book.size), bytes);
  return ToBytes(bytes);
}

std::vector<std::string> DemoChapterHeadings(const DemoBook& book) {
  if (!book.generated) return book.headings;
  // One conversion for every heading: they are joined by line feeds and split again.
  std::string joined;
  for (std::uint64_t n = 1; n <= GeneratedChapterCount(book.size); ++n) {
    joined += GeneratedChapterHeading(n);
    joined += '\n';
  }
  return Lines(Gb18030ToUtf8(joined));
}

std::vector<int> DemoChapterNumbers(const DemoBook& book) {
  std::vector<int> numbers;
  for (const std::string& heading : DemoChapterHeadings(book)) {
    if (const std::optional<int> number = HeadingNumber(heading)) numbers.push_back(*number);
  }
  return numbers;
}

void AppendDemoBookBytes(const DemoBook& book, std::uint64_t offset, std::size_t length,
                         std::string& out) {
  if (book.generated) {
    AppendGeneratedBytes(offset, length, book.size, out);
  } else if (offset < book.content.size()) {
    out.append(book.content, static_cast<size_t>(offset), length);
  }
}
