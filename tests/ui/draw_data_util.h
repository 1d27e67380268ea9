// Reading what the last frame drew from the toolkit's draw data: the glyph quads of a
// text colour, and where in the lists a colour was drawn.
#pragma once
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string_view>
#include <vector>

#include "ui/toolkit_ext.h"

namespace mireldon::draw_test {

struct Box {
    ImVec2 min{FLT_MAX, FLT_MAX}, max{-FLT_MAX, -FLT_MAX};

    bool empty() const { return min.x > max.x; }
    void add(ImVec2 p) {
        min = ImVec2(std::min(min.x, p.x), std::min(min.y, p.y));
        max = ImVec2(std::max(max.x, p.x), std::max(max.y, p.y));
    }
    void add(const Box& b) {
        if (!b.empty()) add(b.min), add(b.max);
    }
    ImVec2 centre() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
    bool overlaps(const Box& b) const {
        return min.x < b.max.x && b.min.x < max.x && min.y < b.max.y && b.min.y < max.y;
    }
};

// The glyph quads of text in `color` (any alpha) in one draw list, in drawing order:
// four textured vertices of that colour laid out as the toolkit lays out a glyph's
// rectangle (outlines drawn with the line texture do not form one).
inline std::vector<Box> glyph_quads(const ImDrawList& list, ImU32 color) {
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    const auto textured = [&](const ImDrawVert& v) {
        return (v.col | IM_COL32_A_MASK) == (color | IM_COL32_A_MASK) &&
               (v.col & IM_COL32_A_MASK) != 0 && (v.uv.x != white.x || v.uv.y != white.y);
    };
    std::vector<Box> quads;
    const ImVector<ImDrawVert>& v = list.VtxBuffer;
    for (int i = 0; i + 3 < v.Size;) {
        const bool quad = textured(v[i]) && textured(v[i + 1]) && textured(v[i + 2]) &&
                          textured(v[i + 3]) && v[i].pos.y == v[i + 1].pos.y &&
                          v[i + 1].pos.x == v[i + 2].pos.x && v[i + 2].pos.y == v[i + 3].pos.y &&
                          v[i + 3].pos.x == v[i].pos.x && v[i].uv.y == v[i + 1].uv.y &&
                          v[i + 1].uv.x == v[i + 2].uv.x && v[i].pos.x < v[i + 1].pos.x &&
                          v[i].pos.y < v[i + 3].pos.y;
        if (!quad) {
            ++i;
            continue;
        }
        Box b;
        b.add(v[i].pos);
        b.add(v[i + 2].pos);
        quads.push_back(b);
        i += 4;
    }
    return quads;
}

// Every draw list of the last rendered frame, in the order they are drawn.
inline std::vector<const ImDrawList*> draw_lists() {
    std::vector<const ImDrawList*> lists;
    if (const ImDrawData* data = ImGui::GetDrawData())
        for (const ImDrawList* l : data->CmdLists) lists.push_back(l);
    return lists;
}

// The ink of the glyphs in `color` whose quads lie within `area`, over every list.
inline Box text_ink_in(ImU32 color, const Box& area) {
    Box ink;
    for (const ImDrawList* l : draw_lists())
        for (const Box& q : glyph_quads(*l, color))
            if (q.overlaps(area)) ink.add(q);
    return ink;
}

// The ink of every glyph in `color` that window `name` drew.
inline Box window_text_ink(const char* name, ImU32 color) {
    Box ink;
    if (const ImDrawList* list = mireldon::toolkit::window_draw_list(name))
        for (const Box& q : glyph_quads(*list, color)) ink.add(q);
    return ink;
}

// A vertex's place in drawing order: its list, then its index in the list.
struct Place {
    int list = -1, vertex = -1;

    bool found() const { return list >= 0; }
    bool before(const Place& o) const {
        return list < o.list || (list == o.list && vertex < o.vertex);
    }
};

// The first and the last place of a vertex of exactly `color` within `area`.
struct Span {
    Place first, last;
};
inline Span drawn_span(ImU32 color, const Box& area) {
    Span span;
    const std::vector<const ImDrawList*> lists = draw_lists();
    for (int l = 0; l < static_cast<int>(lists.size()); ++l) {
        const ImVector<ImDrawVert>& v = lists[l]->VtxBuffer;
        for (int i = 0; i < v.Size; ++i) {
            const ImVec2 p = v[i].pos;
            if (v[i].col != color || p.x < area.min.x || p.y < area.min.y || p.x > area.max.x ||
                p.y > area.max.y)
                continue;
            if (!span.first.found()) span.first = {l, i};
            span.last = {l, i};
        }
    }
    return span;
}

// The number of characters of `text` that leave ink (all but spaces and controls).
inline int inked_characters(std::string_view text) {
    int n = 0;
    const char* s = text.data();
    const char* end = s + text.size();
    while (s < end) {
        unsigned int c = 0;
        s += toolkit::next_utf8_char(c, s, end);
        if (c > 32 && c != 0x3000) ++n;
    }
    return n;
}

}  // namespace mireldon::draw_test
