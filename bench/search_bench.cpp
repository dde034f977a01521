// Cutting search answers into rows: the tool's whole path, the bare PCRE2 JIT scan of the same
// UTF-8 page (the floor for this pattern), and a page on which the pattern finds nothing.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>

#include <memory>
#include <pcre2.h>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_inputs.h"
#include "core/builtin_profile.h"
#include "core/result_rows.h"
#include "text/code_page.h"
#include "text/emphasis_free.h"
#include "text/regex_object.h"

namespace {

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

// The result pattern compiled with the options RegexObject gives it by default.
std::unique_ptr<pcre2_code, CodeFree> CompileResultPattern() {
  const std::string pattern = GbkToUtf8(kResultPattern);
  std::unique_ptr<pcre2_compile_context, CompileContextFree> context(
      pcre2_compile_context_create(nullptr));
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
  const uint32_t flags = PCRE2_UTF | PCRE2_NO_UTF_CHECK | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                         PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY | PCRE2_CASELESS |
                         PCRE2_MULTILINE;
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  std::unique_ptr<pcre2_code, CodeFree> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error,
                    &errorOffset, context.get()));
  if (code) pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  return code;
}

void ReportRows(benchmark::State& state, std::size_t pageBytes) {
  state.counters["rows"] = static_cast<double>(state.range(0));
  state.counters["page_bytes"] = static_cast<double>(pageBytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pageBytes));
}

// The search command's path from the answer's body to its rows: the window's and the command
// line's shared cutting routine on the body as the site sent it.
std::vector<ResultRow> CutSearchRows(std::string_view bodyUtf8, RegexObject& regex) {
  return CutResultRows(regex, kResultPattern, bodyUtf8);
}

void BM_CutRows(benchmark::State& state) {
  const std::string page = SearchPageUtf8(static_cast<int>(state.range(0)));
  RegexObject regex;
  for (auto _ : state) {
    std::vector<ResultRow> rows = CutSearchRows(page, regex);
    if (rows.size() != static_cast<size_t>(state.range(0))) {
      state.SkipWithError("wrong row count");
      break;
    }
    benchmark::DoNotOptimize(rows.data());
  }
  ReportRows(state, page.size());
}

void BM_BareScan(benchmark::State& state) {
  const std::string page = SearchPageUtf8(static_cast<int>(state.range(0)));
  const auto code = CompileResultPattern();
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(
      pcre2_match_data_create_from_pattern(code.get(), nullptr));
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(page.data());
  for (auto _ : state) {
    int64_t matches = 0;
    for (PCRE2_SIZE from = 0;
         pcre2_jit_match(code.get(), subject, page.size(), from, 0, data.get(), nullptr) > 0;
         ++matches) {
      from = pcre2_get_ovector_pointer(data.get())[1];
    }
    if (matches != state.range(0)) {
      state.SkipWithError("wrong match count");
      break;
    }
  }
  ReportRows(state, page.size());
}

// The steps of BM_CutRows one by one, to see where its time goes: the body checked and without
// its tags, then the search alone on that text (its copy into the engine's subject included),
// then the cells alone.
void BM_StepWithoutEmphasis(benchmark::State& state) {
  const std::string page = SearchPageUtf8(static_cast<int>(state.range(0)));
  std::string utf8;
  for (auto _ : state) {
    if (!Utf8WithoutEmphasis(page, utf8)) {
      state.SkipWithError("the UTF-8 way was not taken");
      break;
    }
    benchmark::DoNotOptimize(utf8.data());
  }
  ReportRows(state, page.size());
}

void BM_StepSearchUtf8(benchmark::State& state) {
  const std::string page = SearchPageUtf8(static_cast<int>(state.range(0)));
  std::string cleaned;
  Utf8WithoutEmphasis(page, cleaned);
  RegexObject regex;
  for (auto _ : state) {
    regex.SearchUtf8(kResultPattern, [&](std::string& utf8) { utf8.assign(cleaned); });
    benchmark::DoNotOptimize(regex.MatchCount());
  }
  ReportRows(state, page.size());
}

void BM_StepSubmatches(benchmark::State& state) {
  const std::string page = SearchPageUtf8(static_cast<int>(state.range(0)));
  RegexObject regex;
  regex.SearchUtf8(kResultPattern, [&](std::string& utf8) { Utf8WithoutEmphasis(page, utf8); });
  for (auto _ : state) {
    for (int match = 1; match <= regex.MatchCount(); ++match) {
      ResultRow row;
      for (int group = 1; group <= kResultColumns; ++group) {
        regex.AppendSubmatchText(match, group, row.Text());
        row.EndCell();
      }
      benchmark::DoNotOptimize(row.Text().data());
    }
  }
  ReportRows(state, page.size());
}

void BM_NoMatchPage(benchmark::State& state) {
  const std::string page = NoMatchPageUtf8();
  RegexObject regex;
  for (auto _ : state) {
    if (!CutSearchRows(page, regex).empty()) {
      state.SkipWithError("the page was not meant to match");
      break;
    }
  }
  state.counters["page_bytes"] = static_cast<double>(page.size());
}

}  // namespace

BENCHMARK(BM_CutRows)->Arg(10)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareScan)->Arg(10)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepWithoutEmphasis)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepSearchUtf8)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepSubmatches)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoMatchPage)->Unit(benchmark::kMillisecond);
