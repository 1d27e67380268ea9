#include "ui/grid_widths.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "model/utf8_scan.h"
#include "ui/appearance.h"

namespace mireldon {

namespace {
constexpr std::size_t width_preview_limit = 120;
constexpr std::size_t sampled_rows = 200;
}  // namespace

float grid_row_height(float font_size) { return std::max(font_size + 16.0f, 30.0f); }
float grid_header_height(float font_size) { return std::max(font_size + 18.0f, 32.0f); }

float grid_total_width(const std::vector<float>& column_widths) {
    float sum = 0.0f;
    for (float w : column_widths) sum += w;
    return row_number_column_width + sum +
           grid_column_gap * static_cast<float>(column_widths.size() + 1);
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
    for (std::size_t c : column_order) {
        const float h = c < header.size() ? measured(header[c]) + 26.0f : 26.0f;
        float width = h;
        if (!rows.empty()) {
            sample.clear();
            for (std::size_t r = 0; r < sample_rows; ++r)
                if (c < rows[r].size()) sample.push_back(measured(rows[r][c]));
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

namespace {
ImFont* grid_font() { return proportional_font() ? proportional_font() : ImGui::GetFont(); }
}  // namespace

float measure_grid_text(std::string_view text, float size) {
    return grid_font()
        ->CalcTextSizeA(toolkit_font_size(size), FLT_MAX, 0.0f, text.data(), text.data() + text.size())
        .x;
}

void measure_grid_prefixes(std::string_view text, float size, std::vector<float>& out) {
    // The toolkit's own sum: each character's advance at the font's baked size, scaled,
    // added in order, so every entry equals the width the toolkit lays out.
    const float toolkit_size = toolkit_font_size(size);
    ImFontBaked* baked = grid_font()->GetFontBaked(toolkit_size);
    const float scale = toolkit_size / baked->Size;
    out.clear();
    out.push_back(0.0f);
    float width = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        const CodePointAt c = decode_utf8(text, i);
        width +=
            baked->GetCharAdvance(static_cast<ImWchar>(c.cp == kIllFormed ? 0xFFFD : c.cp)) * scale;
        out.push_back(width);
        i += c.size;
    }
}

}  // namespace mireldon
