// nf_bench_inputs: writes the benchmark inputs for the programs that are not ours (Python,
// iconv, curl), so every side of a comparison reads the same bytes.
//   nf_bench_inputs pages <dir>         search_<K>.html, nomatch.html, result_pattern.txt
//   nf_bench_inputs book-path <bytes>   prints the generated book's path on the file server
//   nf_bench_inputs book <bytes> <file> writes the generated book of that size, as served
#include <charconv>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "bench/bench_inputs.h"
#include "core/builtin_profile.h"
#include "demo/generated_book.h"
#include "text/code_page.h"

namespace {

bool WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

int WritePages(const std::string& dir) {
  bool ok = WriteFile(dir + "/result_pattern.txt", GbkToUtf8(kResultPattern)) &&
            WriteFile(dir + "/nomatch.html", NoMatchPageUtf8());
  for (int rows : {10, 100, 1'000, 10'000}) {
    ok = ok && WriteFile(dir + "/search_" + std::to_string(rows) + ".html", SearchPageUtf8(rows));
  }
  if (!ok) std::cerr << "nf_bench_inputs: cannot write into " << dir << "\n";
  return ok ? 0 : 1;
}

bool ByteCount(std::string_view text, std::uint64_t& bytes) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  if (error == std::errc() && end == text.data() + text.size()) return true;
  std::cerr << "nf_bench_inputs: not a byte count: " << text << "\n";
  return false;
}

int PrintBookPath(std::string_view bytesText) {
  std::uint64_t bytes = 0;
  if (!ByteCount(bytesText, bytes)) return 2;
  std::cout << LargeBookPath(bytes) << "\n";
  return 0;
}

int WriteBook(std::string_view bytesText, const std::string& path) {
  std::uint64_t bytes = 0;
  if (!ByteCount(bytesText, bytes)) return 2;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string piece;
  for (std::uint64_t offset = 0; offset < bytes && out; offset += piece.size()) {
    piece.clear();
    AppendGeneratedBytes(offset, std::size_t{1} << 20, bytes, piece);
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
  if (out.flush()) return 0;
  std::cerr << "nf_bench_inputs: cannot write " << path << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc >= 3 ? argv[1] : "";
  if (command == "pages" && argc == 3) return WritePages(argv[2]);
  if (command == "book-path" && argc == 3) return PrintBookPath(argv[2]);
  if (command == "book" && argc == 4) return WriteBook(argv[2], argv[3]);
  std::cerr << "usage: nf_bench_inputs pages <dir> | book-path <bytes> | book <bytes> <file>\n";
  return 2;
}
