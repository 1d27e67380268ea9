/*
 * Classifies cell text as HTML or as a web address. is_html lowers the trimmed text, accepts a
 * doctype or html tag outright, then tries the once-compiled patterns of html_patterns against the
 * lowered copy with one match-data block. is_url parses the first non-empty line with ada and
 * accepts only http or https with a host.
 */
#include "detect/text_kind.h"

// Must be set before pcre2.h is included, to select the 8-bit code-unit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <ada.h>
#include <pcre2.h>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "model/lower_case.h"
#include "model/text_space.h"

namespace mireldon {

namespace {

// PCRE2's own \s leaves out U+0085, so white space is the White_Space set written out.
constexpr std::string_view space_characters =
    "\\x{9}-\\x{D}\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
    "\\x{202F}\\x{205F}\\x{3000}";

// A "<" with one of these names followed by white space, ">" or "/" makes a text count as HTML.
constexpr std::array<std::string_view, 28> tag_names = {
    "div", "span",   "p",  "h1", "h2", "h3",   "h4",   "h5",  "h6", "table",
    "tr",  "td",     "th", "ul", "ol", "li",   "img",  "a",   "b",  "i",
    "u",   "strong", "em", "br", "hr", "html", "body", "head"};

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
using Pattern = std::unique_ptr<pcre2_code, CodeFree>;

// Null when the pattern does not compile. Ill-formed UTF-8 in a cell must not make a
// match fail with an error, hence PCRE2_MATCH_INVALID_UTF.
Pattern compile(const std::string& pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    return Pattern(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                 PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset,
                                 nullptr));
}

// Puts a backslash before every ASCII byte that is not a letter or digit, so a name is matched
// literally; bytes of 0x80 and above stay as they are.
std::string escaped(std::string_view literal) {
    std::string out;
    for (char c : literal) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
        if (!plain) out += '\\';
        out += c;
    }
    return out;
}

struct HtmlPatterns {
    std::vector<Pattern> tags;  // in the order of tag_names; those that compiled
    Pattern opening, closing, self_closing;
};

const HtmlPatterns& html_patterns() {
    // Compiled once on first use; a pattern that fails to compile is left out of tags or stays
    // null, and found treats null as no match.
    static const HtmlPatterns patterns = [] {
        const std::string space(space_characters);
        HtmlPatterns p;
        for (std::string_view name : tag_names)
            if (Pattern tag = compile("<" + escaped(name) + "([" + space + "]|>|/|/>)"))
                p.tags.push_back(std::move(tag));
        // Lower-case letters suffice because is_html matches against the lowered copy; e.g.
        // "<foo>x</foo>" passes through opening and closing.
        p.opening = compile("<[a-z]+[" + space + "/>]");
        p.closing = compile("</[a-z]+>");
        p.self_closing = compile("<[a-z]+/>");
        return p;
    }();
    return patterns;
}

bool found(const Pattern& pattern, std::string_view text, pcre2_match_data* data) {
    // A negative result means no match or a match error, and both count as not found.
    return pattern && pcre2_match(pattern.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                                  text.size(), 0, 0, data, nullptr) >= 0;
}

}  // namespace

std::string first_nonempty_line(std::string_view text) {
    // A CR before the LF is white space, so trimming each line also drops it.
    while (true) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = trim(text.substr(0, lf));
        if (!line.empty()) return std::string(line);
        if (lf == std::string_view::npos) return {};
        text.remove_prefix(lf + 1);
    }
}

bool is_html(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) return false;
    const std::string lower = lower_case_full(t);
    if (lower.find("<!doctype") != std::string::npos || lower.find("<html") != std::string::npos)
        return true;
    const HtmlPatterns& p = html_patterns();
    const std::unique_ptr<pcre2_match_data, MatchDataFree> data(
        pcre2_match_data_create(1, nullptr));
    if (!data) return false;
    for (const Pattern& tag : p.tags)
        if (found(tag, lower, data.get())) return true;
    return found(p.opening, lower, data.get()) &&
           (found(p.closing, lower, data.get()) || found(p.self_closing, lower, data.get()));
}

bool is_url(std::string_view text) {
    const std::string line = first_nonempty_line(text);
    if (line.empty()) return false;
    // Parsing without a base accepts only absolute addresses, so "example.com" fails here; the
    // protocol comes back with its colon.
    const auto url = ada::parse<ada::url_aggregator>(line);
    if (!url) return false;
    const std::string_view protocol = url->get_protocol();
    return (protocol == "http:" || protocol == "https:") && !url->get_hostname().empty();
}

}  // namespace mireldon
