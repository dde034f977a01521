// Simplified and traditional characters through OpenCC's own tables, and what stays as it is.
#include "core/script_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

std::string Converted(BookScript script, std::string_view utf8) {
  ScriptConverter converter(script);
  EXPECT_TRUE(converter.Ready()) << converter.Failure();
  std::string out = "kept:";
  EXPECT_TRUE(converter.Convert(utf8, out)) << converter.Failure();
  return out;
}

TEST(ScriptConverter, ConvertsBothWaysWithPhrases) {
  // 头发 takes 髮 as a phrase, 发展 keeps 發: OpenCC's phrase tables, not one table of
  // characters.
  EXPECT_EQ(Converted(BookScript::kTraditional, U8(u8"第一章 汉字\r\n头发发展，后记")),
            U8(u8"kept:第一章 漢字\r\n頭髮發展，後記"));
  EXPECT_EQ(Converted(BookScript::kSimplified, U8(u8"尾聲\n後記與漢字")),
            U8(u8"kept:尾声\n后记与汉字"));
}

TEST(ScriptConverter, KeepsWhatItDoesNotConvert) {
  const std::string text =
      U8(u8"A line\r\n\uFFFD 𠀀 🙂 \t") + std::string(1, '\0') + U8(u8"书");
  EXPECT_EQ(Converted(BookScript::kKeep, text), "kept:" + text);
  EXPECT_EQ(Converted(BookScript::kTraditional, text),
            "kept:" + U8(u8"A line\r\n\uFFFD 𠀀 🙂 \t") + std::string(1, '\0') + U8(u8"書"));
}

TEST(BookScriptNames, RoundTrip) {
  for (BookScript script : {BookScript::kKeep, BookScript::kSimplified, BookScript::kTraditional}) {
    EXPECT_EQ(ParseBookScript(BookScriptName(script)), script);
  }
  EXPECT_FALSE(ParseBookScript("Traditional"));
  EXPECT_FALSE(ParseBookScript(""));
}

}  // namespace
