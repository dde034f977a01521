// The INI codec over settings-file bytes in memory: any bytes parse and give them back, no
// value handed out is longer than kIniValueLimit, and a value set then read comes back
// exactly, with every other line of the file as it was.

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sys/ini_file.h"

namespace {

// A default no value can be: longer than any value handed out.
const std::string kDefault(kIniValueLimit + 1, '?');

bool SameLine(const IniLine& a, const IniLine& b) {
  return a.content == b.content && a.ending == b.ending;
}

// The one change SetIniValue may make: one line's content replaced, one line inserted (the
// line before it may gain the line break it lacked), or a section and its key appended (the
// last line may gain its break likewise).
bool IsOneChange(const IniText& before, const IniText& after) {
  const auto& old = before.lines;
  const auto& now = after.lines;
  size_t first = 0;
  while (first < old.size() && first < now.size() && SameLine(old[first], now[first])) ++first;
  // A line that only gained the LF it lacked counts as kept.
  const auto keptOrBroken = [&](size_t i) {
    return old[i].content == now[i].content &&
           (old[i].ending == now[i].ending || !old[i].ending.ends_with('\n'));
  };
  if (now.size() == old.size()) {
    if (first == old.size()) return true;  // the value was there already
    if (old[first].ending != now[first].ending) return false;
    for (size_t i = first + 1; i < old.size(); ++i) {
      if (!SameLine(old[i], now[i])) return false;
    }
    return true;
  }
  const size_t added = now.size() - old.size();
  if (now.size() < old.size() || added > 2) return false;
  // The inserted lines start at `first` or right after a line that gained its break.
  size_t at = first;
  if (at < old.size() && keptOrBroken(at) && !SameLine(old[at], now[at])) ++at;
  for (size_t i = 0; i < at; ++i) {
    if (!keptOrBroken(i)) return false;
  }
  for (size_t i = at; i < old.size(); ++i) {
    if (!SameLine(old[i], now[i + added])) return false;
  }
  return added == 1 || at == old.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string section = provider.ConsumeRandomLengthString(64);
  const std::string key = provider.ConsumeRandomLengthString(64);
  const std::string value = provider.ConsumeRandomLengthString(kIniValueLimit + 8);
  const std::string file = provider.ConsumeRemainingBytesAsString();

  const IniText ini = ParseIniText(file);
  FUZZ_CHECK(IniTextBytes(ini) == file, "the parse lost or changed bytes", HexDump(file));
  const std::string found = IniValue(ini, section, key, kDefault);
  FUZZ_CHECK(found == kDefault || found.size() <= kIniValueLimit, "a value past the limit",
             std::to_string(found.size()));

  IniText changed = ini;
  if (!SetIniValue(changed, section, key, value)) {
    FUZZ_CHECK(IniTextBytes(changed) == file, "a refused value changed the file", HexDump(file));
    return 0;
  }
  const std::string written = IniTextBytes(changed);
  const IniText reread = ParseIniText(written);
  FUZZ_CHECK(IniValue(reread, section, key, kDefault) == value, "the value set does not read back",
             HexDump(value) + " in " + HexDump(written));
  FUZZ_CHECK(IsOneChange(ini, reread), "lines other than the key's changed",
             HexDump(file) + " -> " + HexDump(written));
  IniText again = reread;
  FUZZ_CHECK(SetIniValue(again, section, key, value) && IniTextBytes(again) == written,
             "setting the same value twice changed the file", HexDump(written));
  return 0;
}
