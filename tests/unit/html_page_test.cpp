/*
 * Checks that wrap_html_page puts a fragment verbatim between a fixed page head and tail. Input
 * that holds all four markers (doctype, html, head, body) comes back unchanged. The markers match
 * in any letter case and any order, and input missing any one of them is wrapped.
 */
#include "detect/html_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mireldon {
namespace {

// The page head the function is expected to emit byte for byte, ending just after the opening body
// tag.
const std::string expected_head =
    "<!DOCTYPE html>\n"
    "<html lang=\"ja\">\n"
    "<head>\n"
    "    <meta charset=\"UTF-8\">\n"
    "    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
    "    <title>HTMLプレビュー</title>\n"
    "    <style>\n"
    "        body {\n"
    "            font-family: \"MS PGothic\", \"Yu Gothic\", \"Meiryo\", sans-serif;\n"
    "            line-height: 1.6;\n"
    "            padding: 20px;\n"
    "            max-width: 1200px;\n"
    "            margin: 0 auto;\n"
    "        }\n"
    "    </style>\n"
    "</head>\n"
    "<body>\n";
const std::string tail = "\n</body>\n</html>";

TEST(WrapHtmlPage, FragmentGoesBetweenTheFixedHeadAndTail) {
    // Pins the literal's byte length, counting the title's multi-byte UTF-8 characters, so an edit
    // to the head also shows up here.
    ASSERT_EQ(expected_head.size(), 436u);
    EXPECT_EQ(wrap_html_page("<p>x</p>"), expected_head + "<p>x</p>" + tail);
    // An empty fragment still gets the full head and tail.
    const std::string page = wrap_html_page("");
    EXPECT_EQ(page, expected_head + tail);
    EXPECT_EQ(page.substr(0, 436), expected_head);
    EXPECT_EQ(std::count(expected_head.begin(), expected_head.end(), '\n'), 17);
}

TEST(WrapHtmlPage, FragmentIsNotEscapedTrimmedOrReindented) {
    for (const std::string text : {"<b>&amp;</b>", "  \n<p>\tx\u3000</p>\r\n", "a < b & c"})
        EXPECT_EQ(wrap_html_page(text), expected_head + text + tail) << text;
}

TEST(WrapHtmlPage, CompleteDocumentComesBackUnchanged) {
    const std::vector<std::string> documents = {
        "<!DOCTYPE html><HTML><HEAD></HEAD><BODY>X</BODY></HTML>",
        "<body>b</body><head></head><html><!doctype html>",  // any order
        "<Head>\n<BODY>\n<!DocType x>\n<hTmL lang=ja>",
        " \n<!doctype html><html><head><body>\u3000",  // not trimmed either
    };
    // Passing inputs show letter case and order are ignored, with leading whitespace and U+3000
    // kept.
    for (const std::string& d : documents) EXPECT_EQ(wrap_html_page(d), d) << d;
}

TEST(WrapHtmlPage, MissingMarkerMeansAFragment) {
    // Each input lacks exactly one of the four markers, as its trailing comment names.
    for (const std::string text : {"<html><body>x</body></html>",                 // no doctype
                                   "<!DOCTYPE html><html><body>x</body></html>",  // no head
                                   "<!DOCTYPE html><html><head></head>",          // no body
                                   "<!DOCTYPE html><head><body>"})                // no html
        EXPECT_EQ(wrap_html_page(text), expected_head + text + tail) << text;
}

}  // namespace
}  // namespace mireldon
