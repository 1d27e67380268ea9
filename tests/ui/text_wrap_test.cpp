// Line breaking for wrapped labels, with every character one unit wide.
#include "ui/text_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mireldon {
namespace {

// Every character measures 1.0, so a width of n holds n characters; each TextLine's begin and end
// are offsets into text, cut back out as substrings so a case can list its lines as plain strings.
std::vector<std::string> lines(std::string_view text, float width) {
    std::vector<std::string> out;
    for (const TextLine& l : wrap_text(text, width, [](char32_t) { return 1.0f; }))
        out.emplace_back(text.substr(l.begin, l.end - l.begin));
    return out;
}

TEST(TextWrap, BreaksAsJapaneseAndLatinTextIsSet) {
    struct Case {
        const char* what;
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    // In the closing-mark case at width 3, "あいう" would fit, but "。" may not open a line, so "う"
    // moves down with it: "あい", then "う。え", then "お".
    const std::vector<Case> cases = {
        {"fits", "あいう", 3, {"あいう"}},
        {"between any two characters", "あいうえおか", 4, {"あいうえ", "おか"}},
        {"a closing mark takes the character before it along",
         "あいう。えお",
         3,
         {"あい", "う。え", "お"}},
        {"nor a comma, a closing bracket or a small kana",
         "あい、う」っ",
         2,
         {"あ", "い、", "う」", "っ"}},
        {"an opening bracket goes with what follows", "あい「うえ」", 3, {"あい", "「う", "え」"}},
        {"Latin words stay whole, spaces dropped at the break",
         "Ctrl+Enter で保存",
         11,
         {"Ctrl+Enter", "で保存"}},
        {"a word beside Japanese text breaks before it", "選択行をCSVで", 5, {"選択行を", "CSVで"}},
        {"a word wider than the line is cut", "abcdefgh", 3, {"abc", "def", "gh"}},
        {"line breaks always end a line", "a\n\nb\n", 9, {"a", "", "b", ""}},
        {"a run of closing marks still moves on", "。。。。", 2, {"。。", "。。"}},
        {"nothing", "", 5, {""}},
    };
    // The case's description is streamed into any failure, naming which rule broke.
    for (const Case& c : cases) EXPECT_EQ(lines(c.text, c.width), c.lines) << c.what;
}

}  // namespace
}  // namespace mireldon
