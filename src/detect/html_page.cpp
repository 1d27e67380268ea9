/*
 * Builds the page for an HTML preview: text that holds all four document markers is returned as it
 * is, anything else goes between a fixed head, with a UTF-8 charset and Japanese-language styling,
 * and a closing tail.
 */
#include "detect/html_page.h"

#include <array>

#include "model/lower_case.h"

namespace mireldon {

namespace {

constexpr std::string_view page_head =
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

constexpr std::string_view tail = "\n</body>\n</html>";

constexpr std::array<std::string_view, 4> document_markers = {"<!doctype", "<html", "<head",
                                                              "<body"};

}  // namespace

std::string wrap_html_page(std::string_view text) {
    // Markers are searched in a lowered copy, so "<!DOCTYPE" or "<HTML" count, and they may appear
    // anywhere and in any order.
    const std::string lower = lower_case_full(text);
    bool complete = true;
    for (std::string_view marker : document_markers)
        if (lower.find(marker) == std::string::npos) {
            complete = false;
            break;
        }
    // E.g. "<p>hi</p>" lacks every marker and is wrapped; a text with <html> and <body> but no
    // <head> is wrapped as well.
    if (complete) return std::string(text);
    std::string page;
    page.reserve(page_head.size() + text.size() + tail.size());
    page.append(page_head).append(text).append(tail);
    return page;
}

}  // namespace mireldon
