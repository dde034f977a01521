/*
 * Parses the demo site's command line against one table of switches and builds the usage text from
 * that same table, so each switch's name, value, help line and effect are kept in one place. Each
 * table row pairs a switch with a closure that writes into DemoSiteArgs and returns false when the
 * value is bad. ParseDemoSiteArgs looks each argument up by name and takes its value from "=value"
 * or from the next argument. It stops at the first error and keeps only that message.
 */
#include "demo/demo_site_args.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>

namespace {

// A whole decimal number in [low, high], nothing else.
std::optional<long long> ReadNumber(std::string_view text, long long low, long long high) {
  // from_chars accepts a leading '-' but no '+' or spaces, and reports an overflow of long long as
  // an error. The end check rejects trailing text, so "8080" passes for [0, 65535] while "80x" and
  // "70000" do not.
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

using Apply = std::function<bool(DemoSiteArgs&, std::string_view)>;

// One switch: an empty `value` marks a flag that takes no value, and `apply` returns false when
// the text it gets is not acceptable.
struct Switch {
  std::string_view name;
  std::string_view value;  // what the switch takes, "" for none
  std::string_view help;
  Apply apply;
};

// A switch that takes a number in [low, high].
Apply Number(long long low, long long high, std::function<void(DemoSiteArgs&, long long)> set) {
  // `set` runs only on a value in range, so a rejected value leaves whatever an earlier switch or
  // the default put there.
  return [=](DemoSiteArgs& args, std::string_view text) {
    const auto value = ReadNumber(text, low, high);
    if (value) set(args, *value);
    return value.has_value();
  };
}

Apply Flag(bool DemoSiteOptions::*field) {
  // The assignment yields true, so a flag never fails; the text is ignored.
  return [=](DemoSiteArgs& args, std::string_view) { return args.options.*field = true; };
}

Apply Text(std::string DemoSiteOptions::*field) {
  // The text is stored even when it is empty, and the switch then reports failure, so
  // "--site-host=" ends with an error.
  return [=](DemoSiteArgs& args, std::string_view text) {
    args.options.*field = text;
    return !text.empty();
  };
}

// A function-local static, built once on first use; its order is the order of the usage text, and
// FindSwitch searches it linearly.
const std::vector<Switch>& Switches() {
  using A = DemoSiteArgs;
  static const std::vector<Switch> switches = {
      {"--port", "N", "port on 127.0.0.1, 0 for any free port (default 8080)",
       Number(0, 65535, [](A& a, long long v) { a.port = static_cast<int>(v); })},
      {"--site-host", "HOST", "host[:port] printed in the book page addresses",
       Text(&DemoSiteOptions::siteHost)},
      {"--file-host", "HOST", "host[:port] of the download links",
       Text(&DemoSiteOptions::fileHost)},
      {"--large-book-mb", "N", "size of the generated book in MiB, 1 to 2048 (default 20)",
       Number(1, 2048,
              [](A& a, long long v) {
                // The value becomes uint64_t before the multiplications, so 2048 gives 2147483648
                // bytes and the default 20 gives 20971520.
                a.options.largeBookBytes = static_cast<std::uint64_t>(v) * 1024 * 1024;
              })},
      {"--empty-answers", "N", "answer the first N search posts with an empty body",
       Number(0, kMaxEmptyAnswers,
              [](A& a, long long v) { a.options.emptySearchAnswers = static_cast<int>(v); })},
      {"--delay-ms", "N", "answer search posts after N milliseconds (up to 120000)",
       Number(0, kMaxDelayMs, [](A& a, long long v) { a.options.delayMs = static_cast<int>(v); })},
      {"--delay-all", "", "the delay applies to every request",
       Flag(&DemoSiteOptions::delayEveryRequest)},
      {"--refuse", "", "refuse every connection", Flag(&DemoSiteOptions::refuseConnections)},
      {"--drop-mid-body", "", "close download connections halfway through the body",
       Flag(&DemoSiteOptions::dropMidBody)},
      {"--drop-once", "", "close the first download's connection halfway, then no more",
       Flag(&DemoSiteOptions::dropOnce)},
      {"--change-validator", "", "give files other ETags and dates, as if replaced",
       Flag(&DemoSiteOptions::changeValidator)},
      {"--html-instead-of-text", "", "answer downloads 200 with a \"not found\" HTML page",
       Flag(&DemoSiteOptions::htmlInsteadOfText)},
      {"--endless-body", "", "answer downloads with junk that never ends (chunked)",
       Flag(&DemoSiteOptions::endlessBody)},
      {"--download-status", "N", "answer every download with status N: 404 or 500",
       [](A& a, std::string_view text) {
         // Any number from 404 to 500 parses, but only the two ends are kept. An unparsable text
         // yields nullopt, which compares unequal to 404 and 500, so it returns before `*value` is
         // read.
         const auto value = ReadNumber(text, 404, 500);
         if (value != 404 && value != 500) return false;
         a.options.downloadStatus = static_cast<int>(*value);
         return true;
       }},
      {"--redirect-loop", "", "redirect every request back to itself",
       Flag(&DemoSiteOptions::redirectLoop)},
      {"--huge-headers", "", "send more than 1 MiB of response headers",
       Flag(&DemoSiteOptions::hugeHeaders)},
      {"--invalid-utf8", "", "put bytes that are not UTF-8 into the search page",
       Flag(&DemoSiteOptions::invalidUtf8)},
      {"--results", "K", "every search page holds K results, up to 100000",
       Number(0, kMaxSearchResults,
              [](A& a, long long v) { a.options.searchResultCount = static_cast<int>(v); })},
      {"--hostile-names", "", "add books named like paths or holding terminal escapes",
       Flag(&DemoSiteOptions::hostileNames)},
      {"--rate", "N", "send downloads at N bytes per second",
       Number(1, 1'000'000'000,
              [](A& a, long long v) { a.options.downloadBytesPerSecond = static_cast<int>(v); })},
      {"--page-rate", "N", "send pages at N bytes per second",
       Number(1, 1'000'000'000,
              [](A& a, long long v) { a.options.pageBytesPerSecond = static_cast<int>(v); })},
      {"--oversize-page-bytes", "N", "pad every page to N bytes, up to 8 GiB",
       Number(
           0, static_cast<long long>(kMaxPageBytes),
           [](A& a, long long v) { a.options.oversizePageBytes = static_cast<std::uint64_t>(v); })},
      {"--long-intro-bytes", "N", "give the middle search result an N-byte intro, up to 8 GiB",
       Number(0, static_cast<long long>(kMaxPageBytes),
              [](A& a, long long v) { a.options.longIntroBytes = static_cast<std::uint64_t>(v); })},
      {"--zero-byte-page", "", "start every search answer with a zero byte",
       Flag(&DemoSiteOptions::zeroBytePage)},
      {"--alternate", "", "build the site the other way (tests/data/alternate_site.ini)",
       Flag(&DemoSiteOptions::alternateMarkup)},
  };
  return switches;
}

// The pointer points into the static table and stays valid for the rest of the program; an unknown
// name gives nullptr.
const Switch* FindSwitch(std::string_view name) {
  for (const Switch& s : Switches()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace

DemoSiteArgs ParseDemoSiteArgs(const std::vector<std::string_view>& args) {
  DemoSiteArgs parsed;
  for (size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
    std::string_view name = args[i];
    std::optional<std::string_view> value;
    // The split is at the first '=', so "--site-host=a=b" gives the value "a=b", and "--port="
    // gives an empty value, which then fails.
    if (const size_t equals = name.find('='); equals != name.npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const Switch* s = FindSwitch(name);
    // Help is checked by name alone, so "--help=x" also counts. The loop goes on after it, and a
    // later bad argument still sets `error`.
    if (name == "--help" || name == "-h") {
      parsed.help = true;
    } else if (!s) {
      parsed.error = "unknown option " + std::string(name);
    } else if (s->value.empty()) {
      if (value) {
        parsed.error = std::string(name) + " takes no value";
      } else {
        s->apply(parsed, {});
      }
    } else if (!value && i + 1 >= args.size()) {
      parsed.error = std::string(name) + " needs a value";
    } else {
      // The next argument is taken as the value whatever it looks like: "--port --refuse" reports
      // "bad value for --port: --refuse".
      const std::string_view text = value ? *value : args[++i];
      if (!s->apply(parsed, text)) {
        parsed.error = "bad value for " + std::string(name) + ": " + std::string(text);
      }
    }
  }
  return parsed;
}

std::string DemoSiteUsage() {
  std::string usage =
      "usage: novelfetch-demo-site [--port N] [switches]\n"
      "Serves the demo novel site on 127.0.0.1 and prints its address; Ctrl+C stops it.\n";
  for (const Switch& s : Switches()) {
    std::string head = std::string(s.name) + (s.value.empty() ? "" : " " + std::string(s.value));
    // Pads the switch and its value to 25 columns plus one space, and always leaves at least one
    // space. "--port N" (8 characters) gets 18 spaces.
    head.resize(std::max<size_t>(head.size() + 1, 26), ' ');
    usage += "  " + head + std::string(s.help) + "\n";
  }
  return usage;
}
