#pragma once
// epubcheck, the reference checker of EPUBs (Debian's package, a jar run by java).

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// Checks every file at once, one JVM each: a check this small is mostly the JVM starting up.
inline std::vector<EpubcheckVerdict> RunEpubcheck(const std::vector<std::filesystem::path>& epubs) {
  using Pipe = std::unique_ptr<FILE, decltype(&pclose)>;
  std::vector<Pipe> pipes;
  for (const std::filesystem::path& epub : epubs) {
    // The quick compiler alone, and the simplest collector.
    const std::string command = std::string("java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -jar ") +
                                kEpubcheckJar + " '" + epub.string() + "' 2>&1";
    pipes.emplace_back(popen(command.c_str(), "r"), pclose);
  }
  std::vector<EpubcheckVerdict> verdicts(pipes.size());
  for (size_t i = 0; i < pipes.size(); ++i) {
    if (!pipes[i]) continue;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipes[i].get())) {
      verdicts[i].output.append(buffer, got);
    }
    const int status = pclose(pipes[i].release());
    verdicts[i].passed =
        status == 0 && verdicts[i].output.find("0 fatals / 0 errors") != std::string::npos;
  }
  return verdicts;
}
