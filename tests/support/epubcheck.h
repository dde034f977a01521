#pragma once
// epubcheck, the reference checker of EPUBs (Debian's package, a jar run by java), on one file.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

inline constexpr const char* kEpubcheckJar = "/usr/share/java/epubcheck.jar";

// epubcheck can run here (scripts/setup installs it).
inline bool EpubcheckInstalled() {
  return std::filesystem::exists(kEpubcheckJar) &&
         std::system("java -version >/dev/null 2>&1") == 0;
}

struct EpubcheckVerdict {
  bool passed = false;  // status 0 and "0 fatals / 0 errors"
  std::string output;   // what it printed, for the failure message
};

inline EpubcheckVerdict RunEpubcheck(const std::filesystem::path& epub) {
  // The quick compiler alone and the simplest collector: a check this small is mostly the JVM
  // starting up.
  const std::string command = std::string("java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -jar ") +
                              kEpubcheckJar + " '" + epub.string() + "' 2>&1";
  EpubcheckVerdict verdict;
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return verdict;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
    verdict.output.append(buffer, got);
  }
  const int status = pclose(pipe.release());
  verdict.passed = status == 0 && verdict.output.find("0 fatals / 0 errors") != std::string::npos;
  return verdict;
}
