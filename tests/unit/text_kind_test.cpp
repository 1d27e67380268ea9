#include "detect/text_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mireldon {
namespace {

struct KindCase {
    std::string text;
    bool html;
    bool url;
};

void expect_kinds(const std::vector<KindCase>& cases) {
    for (const KindCase& c : cases) {
        EXPECT_EQ(is_html(c.text), c.html) << "is_html of \"" << c.text << "\"";
        EXPECT_EQ(is_url(c.text), c.url) << "is_url of \"" << c.text << "\"";
    }
}

TEST(FirstNonemptyLine, SplitsAtLineFeedsAndTrims) {
    struct Case {
        std::string text, line;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {" \t\u3000\r\n\u0085\n", ""},
        {"\n\r\n  \u3000abc\u3000\r\nnext", "abc"},
        {"first\nsecond", "first"},
        {"a\rb\rc", "a\rb\rc"},            // CR alone does not end a line
        {"\r\n\r\n x y \r", "x y"},        // last line without LF
        {"\u2028\u00A0\n中身\n", "中身"},  // other White_Space
        {"\u200Bz\n", "\u200Bz"},          // a zero-width space is not white space
    };
    for (const Case& c : cases) EXPECT_EQ(first_nonempty_line(c.text), c.line) << c.text;
}

TEST(TextKind, EmptyAndBlankTextsAreNeither) {
    expect_kinds({{"", false, false}, {" \t\r\n\u3000\u0085\u00A0", false, false}});
}

TEST(IsHtml, MarkersTagsAndTheFallback) {
    expect_kinds({
        // the markers, in any case
        {"<!DOCTYPE html>", true, false},
        {"<HTML>", true, false},
        {"text <html", true, false},
        // every tag name of the list, in its forms: "<t>", "<t ", "<t/", "<t/>"
        {"<div>", true, false},
        {"<span class=x", true, false},
        {"<p>", true, false},
        {"<h1>", true, false},
        {"<h2>", true, false},
        {"<h3>", true, false},
        {"<h4>", true, false},
        {"<h5>", true, false},
        {"<h6>", true, false},
        {"<table border=1", true, false},
        {"<tr>", true, false},
        {"<td>", true, false},
        {"<th>", true, false},
        {"<ul>", true, false},
        {"<ol>", true, false},
        {"<li>", true, false},
        {"<img src=a.jpg>", true, false},
        {"<a href=x>", true, false},
        {"<b>", true, false},
        {"<i>", true, false},
        {"<u>", true, false},
        {"<strong>", true, false},
        {"<em>", true, false},
        {"<br>", true, false},
        {"<br/>", true, false},
        {"<br/", true, false},
        {"<hr>", true, false},
        {"<body>", true, false},
        {"<head>", true, false},
        {"<P>Hello</P>", true, false},
        {"商品説明<BR>2行目", true, false},
        // white space after the tag name is the White_Space set
        {"<p\tx", true, false},
        {"<p\u0085x", true, false},
        {"<p\u3000x", true, false},
        {"<div\u00A0x", true, false},
        {"<p\u200Bx", false, false},  // zero-width space is not white space
        // not tags
        {"a<b", false, false},
        {"x < y and y > z", false, false},
        {"<h7>", false, false},
        {"<abbr title=x>", false, false},
        {"\uFF1Cp\uFF1E\uFF1C/p\uFF1E", false, false},  // full-width "<" and ">"
        {"<\u3000p>", false, false},
        // the fallback: an opening tag and a closing or self-closing one
        {"<section>text</section>", true, false},
        {"<SECTION>text</SECTION>", true, false},
        {"<section>text", false, false},
        {"<x/>", true, false},
        {"<custom\u3000a>...</custom>", true, false},
        {"<custom\u0085a>...</custom>", true, false},
        {"<section1>x</section1>", false, false},            // a digit ends the letters
        {"<\u00E9t\u00E9>x</\u00E9t\u00E9>", false, false},  // [a-z] is ASCII only
        // lower-casing is Unicode's: U+0130 lowers to "i" and U+0307
        {"<\u0130>", false, false},
        {"<\u0130 x", false, false},
        // trimming comes first
        {"\u3000\n<p>x</p>\u3000", true, false},
    });
}

// Expected answers from Node's URL (new URL(line); http: or https: with a non-empty
// hostname), which follows the same WHATWG standard as ada.
TEST(IsUrl, FirstLineParsedTheWhatwgWay) {
    expect_kinds({
        {"HTTP://Example.COM/a", false, true},  // scheme in capitals
        {"HtTpS://EXAMPLE.COM", false, true},
        {"https:\\\\example.com\\path\\x", false, true},  // backslashes as slashes
        {"http:/\\example.com", false, true},
        {"http:example.com", false, true},            // special scheme, no slashes
        {"http://example.com:8080/x", false, true},   // a port
        {"http://example.com:99999/", false, false},  // a port out of range
        {"https://日本語.jp/", false, true},          // IDN host
        {"http://例え.テスト", false, true},
        {"http://xn--/", false, false},  // bad punycode
        {"http://", false, false},       // no host
        {"https://", false, false},
        {"http:///", false, false},
        {"http://[::1]:80/", false, true},
        {"http://0x7f.1/", false, true},                       // IPv4 in hex
        {"https://exa mple.com", false, false},                // space in the host
        {"https://example.com/a b", false, true},              // space in the path
        {"https://example.com 詳しくはこちら", false, false},  // text after the host
        {"https://example.com?q=1#top", false, true},
        {"https://user:pass@example.com/", false, true},
        {"http://%zz/", false, false},
        {"http://a<b/", true, false},  // "<b/" is a tag
        {"ftp://example.com/", false, false},
        {"mailto:shop@example.com", false, false},
        {"file:///tmp/x.html", false, false},
        {"javascript:alert(1)", false, false},
        {"example.com", false, false},  // no scheme
        {"www.example.com/path", false, false},
        // only the first non-empty line counts
        {"\r\n \u3000https://example.com/\u3000\r\n<p>x</p>", true, true},
        {"https://example.com/\nここから説明文 < >", false, true},
        {"商品ページ\nhttps://example.com/", false, false},
    });
}

}  // namespace
}  // namespace mireldon
