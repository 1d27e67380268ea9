#include "ui/grid_widths.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "model/utf8_scan.h"
#include "ui/appearance.h"

namespace mireldon {

namespace {
constexpr std::size_t width_preview_limit = 120;
constexpr std::size_t sampled_rows = 200;
}  // namespace

float grid_row_height(float font_size) { return std::max(font_size + 16.0f, 30.0f); }
float grid_header_height(float font_size) { return std::max(font_size + 18.0f, 32.0f); }

float row_number_column_width(const Appearance& appearance, std::size_t row_count) {
    const float widest =
        measure_grid_text(appearance, std::to_string(row_count + 1), appearance.text.body);
    // Whole points, as the table lays a width out: a fraction cut off would cut the ink.
    return std::max(min_row_number_width,
                    std::ceil(grid_label_indent + widest + grid_cell_padding));
}

namespace {
// Whole points: the widths lie within 60..1200, so truncation is the floor.
std::int32_t whole_width(float width) {
    return static_cast<std::int32_t>(std::min(std::max(width, min_column_width), max_column_width));
}

// This runs over every column every frame: blocks of a fixed length, which the compiler
// turns into vector code, then single columns.
constexpr std::size_t pitch_block = 64;

std::int64_t sum_of_widths(const float* widths, std::size_t count) {
    std::int64_t sum = 0;
    std::size_t i = 0;
    for (; i + pitch_block <= count; i += pitch_block) {
        std::int32_t block = 0;  // at most 64 x 1200
        for (std::size_t k = 0; k < pitch_block; ++k) block += whole_width(widths[i + k]);
        sum += block;
    }
    for (; i < count; ++i) sum += whole_width(widths[i]);
    return sum;
}

// The sum of the pitches (width and gap) of columns [from, to).
std::int64_t sum_of_pitches(const std::vector<float>& widths, std::size_t from, std::size_t to) {
    return sum_of_widths(widths.data() + from, to - from) +
           static_cast<std::int64_t>(grid_column_gap) * static_cast<std::int64_t>(to - from);
}
}  // namespace

float grid_column_width(float width) { return static_cast<float>(whole_width(width)); }

std::size_t grid_column_capacity(float view_width, std::size_t n) {
    // The toolkit's table holds fewer than 512 columns, the row numbers and spacers included.
    constexpr std::size_t most = 500;
    const float pitch = min_column_width + grid_column_gap;
    const auto fitting = static_cast<std::size_t>(std::max(0.0f, view_width) / pitch) + 2;
    return std::min({n, fitting, most});
}

GridColumnWindow grid_column_window(const std::vector<float>& column_widths, float row_number_width,
                                    double scroll_x, std::size_t count) {
    // Runs every frame over every column: whole points in integers, exact at any width.
    const std::size_t n = column_widths.size();
    count = std::min(count, n);
    constexpr auto gap = static_cast<std::int64_t>(grid_column_gap);
    auto pitch = [&](std::size_t i) { return whole_width(column_widths[i]) + gap; };
    // Data columns start after the row numbers and their gap.
    std::int64_t right = static_cast<std::int64_t>(row_number_width) + gap;
    std::size_t first = 0;
    std::int64_t before = 0;  // the pitches of the columns before `first`
    // Whole blocks of columns left of the view first, then column by column.
    while (first + pitch_block <= n) {
        const std::int64_t pitches = sum_of_pitches(column_widths, first, first + pitch_block);
        if (static_cast<double>(right + pitches) > scroll_x) break;
        before += pitches;
        right += pitches;
        first += pitch_block;
    }
    while (first < n && static_cast<double>(right + pitch(first)) <= scroll_x) {
        before += pitch(first);
        right += pitch(first);
        ++first;
    }
    while (first + count > n) {
        --first;
        before -= pitch(first);
    }
    const std::int64_t after = sum_of_pitches(column_widths, first + count, n);
    GridColumnWindow w;
    w.first = first;
    w.count = count;
    // A spacer column takes the gap of one column itself.
    w.lead = first > 0 ? static_cast<double>(before - gap) : 0;
    w.tail = first + count < n ? static_cast<double>(after - gap) : 0;
    return w;
}

std::vector<float> automatic_column_widths(const Header& header, const Rows& rows,
                                           const std::vector<std::size_t>& column_order,
                                           const MeasureText& measure) {
    auto measured = [&](std::string_view text) {
        return measure(cell_preview_text(text, width_preview_limit));
    };
    const std::size_t sample_rows = std::min(rows.size(), sampled_rows);
    std::vector<float> widths;
    widths.reserve(column_order.size());
    std::vector<float> sample;
    std::optional<float> empty_width;
    for (std::size_t c : column_order) {
        const float h = c < header.size() ? measured(header[c]) + 26.0f : 26.0f;
        float width = h;
        if (!rows.empty()) {
            sample.clear();
            // A short row's missing cell counts as the empty cell it stands for.
            for (std::size_t r = 0; r < sample_rows; ++r) {
                if (c < rows[r].size()) {
                    sample.push_back(measured(rows[r][c]));
                } else {
                    if (!empty_width) empty_width = measured({});
                    sample.push_back(*empty_width);
                }
            }
            std::sort(sample.begin(), sample.end());
            float p = 20.0f;
            if (!sample.empty()) {
                const std::size_t m = sample.size();
                const std::size_t k = std::min(m - 1, 9 * m / 10);  // floor(0.9 m), exactly
                p = sample[k] + 20.0f;
            }
            width = std::max(p, h);
        }
        widths.push_back(std::clamp(width, 72.0f, 320.0f));
    }
    return widths;
}

float measure_grid_text(const Appearance& appearance, std::string_view text, float size) {
    return proportional_font(appearance)
        ->CalcTextSizeA(toolkit_font_size(appearance, size), FLT_MAX, 0.0f, text.data(),
                        text.data() + text.size())
        .x;
}

void measure_grid_prefixes(const Appearance& appearance, std::string_view text, float size,
                           std::vector<float>& out) {
    // The toolkit's own sum: each character's advance at the font's baked size, scaled,
    // added in order, so every entry equals the width the toolkit lays out.
    const float toolkit_size = toolkit_font_size(appearance, size);
    ImFontBaked* baked = proportional_font(appearance)->GetFontBaked(toolkit_size);
    const float scale = toolkit_size / baked->Size;
    out.clear();
    out.push_back(0.0f);
    float width = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        const CodePointAt c = decode_utf8(text, i);
        width +=
            baked->GetCharAdvance(static_cast<ImWchar>(c.cp == ill_formed ? 0xFFFD : c.cp)) * scale;
        out.push_back(width);
        i += c.size;
    }
}

}  // namespace mireldon
