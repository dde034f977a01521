/*
 * Checks the settings-file reader and writer against real files in a fresh TestFolder. Each
 * ReadCase writes one file and expects ReadIniValue to return either the value or the "DEF"
 * default. Each WriteCase writes a starting file, calls WriteIniValue, then compares the exact
 * bytes and reads the value back. Refused writes must leave the file byte for byte as it was and
 * fill the failure text. Other tests cover a missing file, a single ReadIniFile serving many
 * IniValue lookups, both size limits, and in-memory round trips through ParseIniText, SetIniValue
 * and IniTextBytes.
 */
#include "sys/ini_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/test_folder.h"

namespace {

// One read scenario: name becomes the test's suffix, content is the whole file, and expected is
// either the value found or "DEF" when the lookup should fall back to the default.
struct ReadCase {
  const char* name;
  std::string content;
  std::string section;
  std::string key;
  std::string expected;
};

// gtest prints a failing parameter through this overload; printing only the name keeps cases like
// long_value_cut from dumping thousands of bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsValueLikeTheProfileFunctions) {
  const ReadCase& c = GetParam();
  TestFolder folder;
  folder.Write("a.ini", c.content);
  // Passing "DEF" rather than an empty default lets the cases tell a missing key apart from an
  // empty value: empty_value expects "" while missing_key expects "DEF".
  EXPECT_EQ(ReadIniValue(folder.Text() + "a.ini", c.section, c.key, "DEF"), c.expected);
}

// Twenty bytes over the value limit; long_value_cut expects exactly kIniValueLimit bytes back, so
// an overlong value is cut, not dropped.
const std::string kLong(kIniValueLimit + 20, 'x');
// The first multibyte character starts at byte kIniValueLimit - 1, so only one of its bytes would
// fit; the expected result stops at kIniValueLimit - 1 rather than keeping half a character.
const std::string kCut = std::string(kIniValueLimit - 1, 'x') + "目录";  // 目 straddles the limit
// A four-byte character (U+20000, 95 32 82 36) whose second pair would cross the limit.
const std::string kCutFour = std::string(kIniValueLimit - 3, 'x') + "\x95\x32\x82\x36";

// Taken together, the cases fix these rules. Section and key names match without regard to case.
// Blanks around names and values are trimmed. The first matching section and the first matching
// key win, and lines before any section are never matched. The value is split at the first '='
// only. One pair of double quotes is removed only when it encloses the whole trimmed value. The
// cut to kIniValueLimit happens after unquoting: cut_after_unquoting keeps all kIniValueLimit
// bytes even though the quotes make the raw value two bytes longer.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"plain", "[Catalog]\nCatalog=D:\\books\\\n", "Catalog", "Catalog", "D:\\books\\"},
        ReadCase{"crlf", "[Catalog]\r\nCatalog=x\r\n", "Catalog", "Catalog", "x"},
        ReadCase{"section_case", "[catalog]\nCatalog=x\n", "CATALOG", "Catalog", "x"},
        ReadCase{"key_case", "[Catalog]\ncatalog=x\n", "Catalog", "CATALOG", "x"},
        ReadCase{"value_trimmed", "[S]\n  K  =  a b  \t\n", "S", "K", "a b"},
        ReadCase{"section_spaces", "  [ S ]  \nK=v\n", "S", "K", "v"},
        ReadCase{"empty_value", "[S]\nK=\n", "S", "K", ""},
        ReadCase{"blank_value", "[S]\nK=   \n", "S", "K", ""},
        ReadCase{"missing_key", "[S]\nOther=1\n", "S", "K", "DEF"},
        ReadCase{"missing_section", "[T]\nK=1\n", "S", "K", "DEF"},
        ReadCase{"key_in_other_section", "[S]\nA=1\n[T]\nK=2\n", "S", "K", "DEF"},
        ReadCase{"key_before_any_section", "K=0\n[S]\nK=1\n", "S", "K", "1"},
        ReadCase{"first_section_wins", "[S]\nK=1\n[S]\nK=2\n", "S", "K", "1"},
        ReadCase{"first_key_wins", "[S]\nK=1\nK=2\n", "S", "K", "1"},
        ReadCase{"equals_in_value", "[S]\nK=a=b\n", "S", "K", "a=b"},
        ReadCase{"dot_names", "[.]\n.=1\n", ".", ".", "1"},
        ReadCase{"no_final_newline", "[S]\nK=v", "S", "K", "v"},
        ReadCase{"carriage_return_ends_the_file", "[S]\nK=v\r", "S", "K", "v"},
        ReadCase{"cp936_bytes", "[S]\nK=D:\\小说\\\n", "S", "K", "D:\\小说\\"},
        ReadCase{"long_value_cut", "[S]\nK=" + kLong + "\n", "S", "K",
                 std::string(kIniValueLimit, 'x')},
        ReadCase{"cut_never_splits_a_character", "[S]\nK=" + kCut + "\n", "S", "K",
                 std::string(kIniValueLimit - 1, 'x')},
        ReadCase{"cut_never_splits_a_four_byte_character", "[S]\nK=" + kCutFour + "\n", "S", "K",
                 std::string(kIniValueLimit - 3, 'x')},
        ReadCase{"quoted", "[Catalog]\nCatalog=\"/books/\"\n", "Catalog", "Catalog", "/books/"},
        ReadCase{"quoted_after_trimming", "[S]\nK=  \" a \"\t\n", "S", "K", " a "},
        ReadCase{"quoted_empty", "[S]\nK=\"\"\n", "S", "K", ""},
        ReadCase{"only_the_enclosing_pair", "[S]\nK=\"a\"b\"\n", "S", "K", "a\"b"},
        ReadCase{"quote_at_one_end_stays", "[S]\nK=\"a\n", "S", "K", "\"a"},
        ReadCase{"lone_quote_stays", "[S]\nK=\"\n", "S", "K", "\""},
        ReadCase{"inner_quotes_stay", "[S]\nK=a \"b\" c\n", "S", "K", "a \"b\" c"},
        ReadCase{"single_quotes_stay", "[S]\nK='a'\n", "S", "K", "'a'"},
        ReadCase{"cut_after_unquoting", "[S]\nK=\"" + std::string(kIniValueLimit, 'q') + "\"\n",
                 "S", "K", std::string(kIniValueLimit, 'q')}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file, even in a missing folder, is ordinary absence: the default comes back and both
// problem fields stay empty, unlike the odd objects in the hostile-file tests.
TEST(IniReadFile, MissingFileGivesDefaultAndIsNoProblem) {
  TestFolder folder;
  IniProblem problem;
  EXPECT_EQ(ReadIniValue(folder.Text() + "none.ini", "S", "K", "默认", &problem), "默认");
  EXPECT_EQ(ReadIniValue(folder.Text() + "no/such/a.ini", "S", "K", "默认", &problem), "默认");
  EXPECT_EQ(problem.file, "");
  EXPECT_EQ(problem.reason, "");
  // ReadIniFile with an explicit access mode gives an empty result for a missing file and still
  // records no reason.
  EXPECT_FALSE(ReadIniFile(folder.Text() + "none.ini", IniAccess::kOwnFolder, &problem));
  EXPECT_EQ(problem.reason, "");
}

// The file is parsed once, and each lookup goes through IniValue. "site"/"host" still finds Host,
// and Port under Network gives "none" because keys are looked up only within their own section.
TEST(IniReadFile, OneReadServesManyKeys) {
  TestFolder folder;
  folder.Write("site.ini", "[Site]\nHost=a.example\nPort=8080\n[Network]\nMaxBookMB=64\n");
  const auto ini = ReadIniFile(folder.Text() + "site.ini");
  ASSERT_TRUE(ini);
  EXPECT_EQ(IniValue(*ini, "site", "host", ""), "a.example");
  EXPECT_EQ(IniValue(*ini, "Site", "Port", ""), "8080");
  EXPECT_EQ(IniValue(*ini, "Network", "MaxBookMB", ""), "64");
  EXPECT_EQ(IniValue(*ini, "Network", "Port", "none"), "none");
  // An unchanged parse serializes back to the file's exact bytes, so the parsed form keeps the
  // original text and not just the key/value pairs.
  EXPECT_EQ(IniTextBytes(*ini), TestFolder::Read(folder.Native() / "site.ini"));
}

// head plus filler is exactly kIniFileLimit bytes, and the file must still be read; the hostile
// "oversized" case adds a full kIniFileLimit of filler after the head and is rejected.
TEST(IniReadFile, TakesAFileOfExactlyTheLimit) {
  TestFolder folder;
  const std::string head = "[S]\nK=v\n";
  folder.Write("a.ini", head + std::string(kIniFileLimit - head.size(), ';'));
  IniProblem problem;
  EXPECT_EQ(ReadIniValue(folder.Text() + "a.ini", "S", "K", "DEF", &problem), "v");
  EXPECT_EQ(problem.reason, "");
}

// One write scenario: before is the starting file ("" means an empty file), and after is the exact
// bytes expected once value is written.
struct WriteCase {
  const char* name;
  std::string before;
  std::string section;
  std::string key;
  std::string value;
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

// Each case also reads the value back, so any quoting the writer adds must be undone exactly by
// the reader.
TEST_P(IniWrite, ChangesOnlyWhatItMust) {
  const WriteCase& c = GetParam();
  TestFolder folder;
  const auto file = folder.Write("a.ini", c.before);
  ASSERT_TRUE(WriteIniValue(folder.Text() + "a.ini", c.section, c.key, c.value));
  EXPECT_EQ(TestFolder::Read(file), c.after);
  EXPECT_EQ(ReadIniValue(folder.Text() + "a.ini", c.section, c.key, "DEF"), c.value);
}

// Taken together, the cases fix these rules. An existing key line is rewritten in place, keeping
// the file's spelling of the key but dropping the blanks around it. Other lines, including bytes
// that are not text, stay unchanged. A new key goes after the section's last key and before any
// blank lines. A new section is appended at the end of the file. New lines take CRLF when the file
// uses it. An unterminated last line gets a break first. Quotes are added only for blanks at the
// ends or for a value that both starts and ends with '"'.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"replace_value", "; note\n[S]\nK=old\nL=keep\n", "S", "K", "new",
                  "; note\n[S]\nK=new\nL=keep\n"},
        WriteCase{"replace_keeps_crlf", "[S]\r\nK=old\r\n", "S", "K", "new", "[S]\r\nK=new\r\n"},
        WriteCase{"replace_case_insensitively", "[s]\n k =old\n", "S", "K", "n", "[s]\nk=n\n"},
        WriteCase{"add_key_before_blank_lines", "[S]\nA=1\n\n[T]\nB=2\n", "S", "K", "v",
                  "[S]\nA=1\nK=v\n\n[T]\nB=2\n"},
        WriteCase{"add_section", "[T]\nB=2\n", "S", "K", "v", "[T]\nB=2\n[S]\nK=v\n"},
        WriteCase{"add_after_unterminated_line", "[T]\nB=2", "S", "K", "v", "[T]\nB=2\n[S]\nK=v\n"},
        WriteCase{"add_after_a_line_ended_by_cr_alone", "[S]\nA=1\r", "S", "K", "v",
                  "[S]\nA=1\nK=v\n"},
        // The first CR belongs to the line: LF alone after it would make it the break.
        WriteCase{"add_after_a_line_ended_by_two_crs", "[T]\nB=2\r\r", "S", "K", "v",
                  "[T]\nB=2\r\r\n[S]\nK=v\n"},
        WriteCase{"add_section_crlf", "[T]\r\nB=2\r\n", "S", "K", "v",
                  "[T]\r\nB=2\r\n[S]\r\nK=v\r\n"},
        WriteCase{"empty_value", "[S]\nK=x\n", "S", "K", "", "[S]\nK=\n"},
        WriteCase{"cp936_bytes", "", "Catalog", "Catalog", "D:\\小说\\",
                  "[Catalog]\nCatalog=D:\\小说\\\n"},
        WriteCase{"keeps_odd_lines", "\xff\xfe junk\n[S]\n#x\nK=1\n", "S", "K", "2",
                  "\xff\xfe junk\n[S]\n#x\nK=2\n"},
        WriteCase{"blanks_at_the_ends_are_quoted", "", "S", "K", " a\t", "[S]\nK=\" a\t\"\n"},
        WriteCase{"enclosing_quotes_are_quoted", "", "S", "K", "\"q\"", "[S]\nK=\"\"q\"\"\n"},
        WriteCase{"inner_quotes_are_not", "", "S", "K", "a \"b\"", "[S]\nK=a \"b\"\n"},
        WriteCase{"lone_quote_is_not", "", "S", "K", "\"", "[S]\nK=\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is created holding only the new section and key, with LF line ends.
TEST(IniWriteFile, CreatesTheFile) {
  TestFolder folder;
  ASSERT_TRUE(WriteIniValue(folder.Text() + "z.ini", ".", ".", "1"));
  EXPECT_EQ(TestFolder::Read(folder.Native() / "z.ini"), "[.]\n.=1\n");
}

// The missing parent folder is not created, and an empty folder listing shows that no temporary or
// partial file was left behind.
TEST(IniWriteFile, FailsWithoutItsFolderAndSaysWhy) {
  TestFolder folder;
  std::string failure;
  EXPECT_FALSE(WriteIniValue(folder.Text() + "no/such/z.ini", ".", ".", "1", &failure));
  EXPECT_FALSE(failure.empty());
  EXPECT_TRUE(folder.Entries().empty());
}

// Names and values that would not read back as written are refused, and the file stays.
struct RefusedCase {
  const char* name;
  std::string section;
  std::string key;
  std::string value;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class IniWriteRefused : public ::testing::TestWithParam<RefusedCase> {};

// Every refusal starts from the same file, and the file must keep exactly these bytes afterwards.
TEST_P(IniWriteRefused, LeavesTheFileAndSaysWhy) {
  const RefusedCase& c = GetParam();
  TestFolder folder;
  const auto file = folder.Write("a.ini", "[S]\nK=1\n");
  std::string failure;
  EXPECT_FALSE(WriteIniValue(folder.Text() + "a.ini", c.section, c.key, c.value, &failure));
  EXPECT_FALSE(failure.empty());
  EXPECT_EQ(TestFolder::Read(file), "[S]\nK=1\n");
}

// Each refused input would read back differently: a line break or CR would split the line, ']'
// would end the section header early, '=' would split the key, a key starting with '[' would read
// as a header, a trailing blank would be trimmed away on reading, and an overlong value would be
// cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteRefused,
    ::testing::Values(RefusedCase{"line_break_in_value", "S", "K", "x\n[T]"},
                      RefusedCase{"carriage_return_in_section", "S\r", "K", "x"},
                      RefusedCase{"line_break_in_key", "S", "K\nL", "x"},
                      RefusedCase{"bracket_in_section", "S]x", "K", "x"},
                      RefusedCase{"equals_in_key", "S", "K=L", "x"},
                      RefusedCase{"key_that_reads_as_a_section", "S", "[T", "x"},
                      RefusedCase{"blank_at_the_end_of_a_name", "S ", "K", "x"},
                      RefusedCase{"value_too_long", "S", "K",
                                  std::string(kIniValueLimit + 1, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is 4 + (kIniFileLimit - 10) + 1 = kIniFileLimit - 5 bytes. Adding "Key=value\n" (10
// bytes) would make it kIniFileLimit + 5, so the write is refused, the file is unchanged and the
// failure text mentions the limit.
TEST(IniWriteFile, RefusesToGrowTheFilePastTheLimit) {
  TestFolder folder;
  const std::string before = "[S]\n" + std::string(kIniFileLimit - 10, ';') + "\n";
  const auto file = folder.Write("a.ini", before);
  std::string failure;
  EXPECT_FALSE(WriteIniValue(folder.Text() + "a.ini", "S", "Key", "value", &failure));
  EXPECT_NE(failure.find("1 MiB"), std::string::npos);
  EXPECT_EQ(TestFolder::Read(file), before);
}

// The values cover blanks, quotes at one or both ends, non-text bytes, an embedded NUL and lengths
// at the limit. The limit-length value ending in a blank must be quoted, which makes it two bytes
// longer on disk, and it still comes back whole because the cut comes after unquoting.
TEST(IniText, AValueSetThenReadComesBackExactly) {
  const std::string values[] = {"",
                                " ",
                                " a ",
                                "\t",
                                "\"",
                                "\"\"",
                                "\"x\"",
                                "x\"",
                                "\" x \"",
                                "a=b",
                                "\xff\xfe\x80",
                                "小说",
                                std::string(kIniValueLimit, 'x'),
                                std::string(kIniValueLimit - 1, 'x') + " ",
                                std::string("a\0b", 3)};
  for (const std::string& value : values) {
    // A fresh parse each time, so no earlier value can affect the next one.
    IniText ini = ParseIniText("[S]\nK=old\n");
    ASSERT_TRUE(SetIniValue(ini, "S", "K", value));
    const IniText again = ParseIniText(IniTextBytes(ini));
    // On failure, the serialized bytes are printed to show how the value was encoded.
    EXPECT_EQ(IniValue(again, "S", "K", "DEF"), value) << IniTextBytes(ini);
  }
}

}  // namespace
