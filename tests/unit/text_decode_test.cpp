#include "csv_io/text_decode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "csv_io/decode_chunks.h"

namespace mireldon {
namespace {

TEST(Utf8Valid, WellFormedAndMalformedSequences) {
    const struct {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ASCII", "a,b\r\n", true},
        {"two bytes", "\xC2\x80\xDF\xBF", true},
        {"three bytes", "商品\xE0\xA0\x80\xEF\xBF\xBF", true},
        {"last before the surrogates", "\xED\x9F\xBF", true},
        {"first after the surrogates", "\xEE\x80\x80", true},
        {"four bytes", "\xF0\x90\x80\x80\xF0\xA0\xAE\xB7", true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"byte-order mark", "\xEF\xBB\xBF", true},
        {"lone continuation", "a\x80", false},
        {"overlong two bytes C0", "\xC0\x80", false},
        {"overlong two bytes C1", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"high surrogate", "\xED\xA0\x80", false},
        {"low surrogate", "\xED\xBF\xBF", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5 lead", "\xF5\x80\x80\x80", false},
        {"FF", "\xFF", false},
        {"missing continuation", "\xE5\x95x", false},
        {"cut at the end, two of three", "abc\xE5\x95", false},
        {"cut at the end, three of four", "\xF0\x9F\x98", false},
        {"Shift_JIS so", "\x83\x5C", false},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_valid(c.bytes), c.valid) << c.name;
}

// A bad byte at every position of a long ASCII text, across the sixteen-byte path.
TEST(Utf8Valid, FindsABadByteAtAnyPosition) {
    for (std::size_t at = 0; at < 40; ++at) {
        std::string bytes(40, 'x');
        bytes[at] = '\x80';
        EXPECT_FALSE(utf8_valid(bytes)) << at;
        bytes.replace(at, 1, "é");
        EXPECT_TRUE(utf8_valid(bytes)) << at;
    }
}

TEST(DecodeAs, MarksAndCandidates) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string le = "\xFF\xFE";
    const std::string be = "\xFE\xFF";
    const struct {
        const char* name;
        std::string bytes;
        FileEncoding candidate;
        std::optional<std::string> text;  // nullopt: malformed
        bool view;                        // the text views the input bytes
    } cases[] = {
        {"plain UTF-8", "商品,価格\n", FileEncoding::Utf8, "商品,価格\n", true},
        {"empty", "", FileEncoding::Utf8, "", true},
        {"UTF-8 with a mark", bom + "a,b", FileEncoding::Utf8, "a,b", true},
        {"UTF-8 mark only", bom, FileEncoding::Utf8, "", true},
        {"two UTF-8 marks keep the second", bom + bom + "a", FileEncoding::Utf8, "\uFEFFa", true},
        {"UTF-8 mark under the Shift_JIS candidate", bom + "ソ", FileEncoding::ShiftJis, "ソ",
         true},
        {"malformed after a UTF-8 mark", bom + "\x83\x5C", FileEncoding::Utf8, std::nullopt, false},
        {"malformed after a UTF-8 mark, Shift_JIS candidate", bom + "\x83\x5C",
         FileEncoding::ShiftJis, std::nullopt, false},
        {"Shift_JIS so as UTF-8", "\x83\x5C", FileEncoding::Utf8, std::nullopt, false},
        {"Shift_JIS so", "a,\x83\x5C\n", FileEncoding::ShiftJis, "a,ソ\n", false},
        {"Shift_JIS lone lead at the end", "a,\x83", FileEncoding::ShiftJis, std::nullopt, false},
        {"Shift_JIS plain ASCII", "a,b", FileEncoding::ShiftJis, "a,b", false},
        {"Shift_JIS empty", "", FileEncoding::ShiftJis, "", false},
        {"UTF-16LE", le + std::string("a\0,\0\x46\x55\x3D\xD8\x00\xDE", 10), FileEncoding::Utf8,
         "a,\u5546\U0001F600", false},
        {"UTF-16BE", be + std::string("\0a\0,\x55\x46\xD8\x3D\xDE\x00", 10), FileEncoding::Utf8,
         "a,\u5546\U0001F600", false},
        {"UTF-16LE under the Shift_JIS candidate", le + std::string("a\0", 2),
         FileEncoding::ShiftJis, "a", false},
        {"UTF-16 mark only", be, FileEncoding::Utf8, "", false},
        {"UTF-16LE second mark stays",
         le + std::string("\xFF\xFE"
                          "a\0",
                          4),
         FileEncoding::Utf8, "\uFEFFa", false},
        {"UTF-16LE lone high surrogate at the end", le + std::string("a\0\x3D\xD8", 4),
         FileEncoding::Utf8, std::nullopt, false},
        {"UTF-16LE high surrogate before a letter",
         le + std::string("\x3D\xD8"
                          "a\0",
                          4),
         FileEncoding::Utf8, std::nullopt, false},
        {"UTF-16BE lone low surrogate", be + std::string("\xDE\x00\0a", 4), FileEncoding::Utf8,
         std::nullopt, false},
        {"UTF-16LE odd length", le + std::string("a\0b", 3), FileEncoding::Utf8, std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        std::optional<DecodedText> got = decode_as(c.bytes, c.candidate);
        ASSERT_EQ(got.has_value(), c.text.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->text, *c.text) << c.name;
        const char* begin = c.bytes.data();
        bool views = got->text.data() >= begin && got->text.data() <= begin + c.bytes.size();
        EXPECT_EQ(views, c.view) << c.name;
        if (c.view) {
            EXPECT_EQ(got->owned.size(), 0u) << c.name;
        }
    }
}

// The text survives a move of the result: it lives in the buffer, not in the record.
TEST(DecodeAs, TextStaysValidWhenMoved) {
    std::optional<DecodedText> got = decode_as("\x83\x5C", FileEncoding::ShiftJis);
    ASSERT_TRUE(got);
    DecodedText moved = std::move(*got);
    EXPECT_EQ(moved.text, "ソ");
}

// About 20 MiB of `unit`s after `head`, with `split` placed so that it starts two bytes
// before the first release step and the decoder must carry it across.
BigBuffer big_input(std::string_view head, std::string_view unit, std::string_view pad,
                    std::string_view split) {
    BigBuffer bytes;
    bytes.append(head);
    const std::size_t at = head.size() + decode_chunk - 2;
    while (bytes.size() + unit.size() <= at) bytes.append(unit);
    while (bytes.size() < at) bytes.append(pad);
    bytes.append(split);
    while (bytes.size() < (std::size_t{20} << 20)) bytes.append(unit);
    return bytes;
}

// Large inputs decoded while their pages are given back read as decoded without.
TEST(DecodeAs, FreeingTheInputGivesTheSameText) {
    const struct {
        const char* name;
        std::string head;
        std::string unit;
        std::string pad;
        std::string split;
        FileEncoding candidate;
        bool freed;  // UTF-8 text is a view: its bytes must stay
    } cases[] = {
        {"Shift_JIS", "", "<b>\x8F\xA4\x95\x69</b>,\xB1\n", "x", "x\x83\x5C",
         FileEncoding::ShiftJis, true},
        {"UTF-16LE", "\xFF\xFE", std::string("<\0\x3D\xD8\x00\xDE\x46\x55", 8),
         std::string("x\0", 2), std::string("\x3D\xD8\x00\xDE", 4), FileEncoding::Utf8, true},
        {"UTF-8 with a mark, Shift_JIS candidate", "\xEF\xBB\xBF", "<b>商品</b>,ｱ\n", "x", "xx",
         FileEncoding::ShiftJis, false},
    };
    for (const auto& c : cases) {
        BigBuffer bytes = big_input(c.head, c.unit, c.pad, c.split);
        std::optional<DecodedText> want = decode_as(bytes.view(), c.candidate);
        ASSERT_TRUE(want) << c.name;
        const std::string want_text(want->text);
        want.reset();

        std::optional<DecodedText> got = decode_as(bytes.view(), c.candidate, &bytes);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->text.size(), want_text.size()) << c.name;
        EXPECT_TRUE(got->text == want_text) << c.name;
        EXPECT_EQ(bytes.data()[1] == '\0', c.freed) << c.name;
    }
}

}  // namespace
}  // namespace mireldon
