// nf_bench_download: one book through the tool's own download path, DownloadAndSaveBook (the
// body streamed through a part file, synced and renamed onto the book), timed; prints one
// JSON line with the time, the time from the last byte to the end (sync and rename), the
// bytes this run fetched, where a resumed part started, the status and the process's peak
// resident memory. Exits 0 when the book was saved, 1 when not (the JSON line comes anyway).
#include <chrono>
#include <iostream>
#include <string>
#include <sys/resource.h>

#include "core/save_book.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: nf_bench_download <address> <folder> <name>\n";
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto lastByte = start;
  SaveOptions options;
  options.progress = [&lastByte](const BookProgress& progress) {
    if (progress.total != 0 && progress.received == progress.total) lastByte = Clock::now();
    return true;
  };
  const SavedBook saved = DownloadAndSaveBook(argv[1], argv[2], argv[3], options);
  const auto end = Clock::now();
  const std::chrono::duration<double> seconds = end - start;
  const std::chrono::duration<double> finishSeconds = end - lastByte;

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::cout << "{\"seconds\": " << seconds.count()
            << ", \"finish_seconds\": " << (saved.Saved() ? finishSeconds.count() : 0.0)
            << ", \"bytes\": " << saved.bookBytes << ", \"fetched_bytes\": " << saved.fetchedBytes
            << ", \"resumed_from\": " << saved.resumedFrom
            << ", \"part_kept\": " << (saved.partKept ? "true" : "false")
            << ", \"http_status\": " << saved.httpStatus
            << ", \"peak_rss_kib\": " << usage.ru_maxrss << "}" << std::endl;
  if (!saved.Saved()) std::cerr << "nf_bench_download: " << saved.detail << "\n";
  return saved.Saved() ? 0 : 1;
}
