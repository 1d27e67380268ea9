// The grid's one-line cell texts: the preview of a cell and its shortening to a width.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mireldon {

// The mark of a shortened text: "…" (U+2026).
constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// At most `limit` characters of `text` on one line: CR dropped, TAB and other controls
// below U+0020 as a space, LF as "↵". Nothing marks a cut.
std::string cell_preview_text(std::string_view text, std::size_t limit);

// The width of a text laid out on one line.
using MeasureText = std::function<float(std::string_view)>;

// The text itself when it fits into `allowance`, else its longest prefix of whole
// characters that fits followed by "…", or "…" alone when no prefix does.
std::string fit_with_ellipsis(std::string_view text, float allowance, const MeasureText& measure);

// The text itself when it fits into `allowance`, else as many of its first and last
// characters as fit around a "…" in its middle (the first ones one more where they
// differ), or "…" alone when none do.
std::string shorten_in_middle(std::string_view text, float allowance, const MeasureText& measure);

// The same choice from the widths of the text's prefixes (entry k: the first k characters,
// so one entry more than the text has characters) and the width of "…": the laid-out
// width of a prefix followed by the mark is the prefix's width plus the mark's.
std::string fit_with_ellipsis(std::string_view text, float allowance,
                              const std::vector<float>& prefix_widths, float mark_width);

}  // namespace mireldon
