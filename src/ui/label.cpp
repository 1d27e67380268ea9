/*
 * Draws one line of text as a toolkit item at the given size and colour, then records its text,
 * box, size and colour for tests.
 */
#include "ui/label.h"

#include <string>

#include "ui/trace.h"

namespace mireldon {

void label(std::string_view text, float size, ImU32 color) {
    const std::string t(text);
    ImGui::PushFont(nullptr, size);
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    ImGui::TextUnformatted(t.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    trace::record("label", t, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), size, color);
}

}  // namespace mireldon
