#include "ui/appearance.h"

#include <ft2build.h>

#include <algorithm>
#include <fstream>
#include FT_FREETYPE_H

#include "platform/platform.h"
#include "ui/palette.h"
#include "ui/toolkit_ext.h"

namespace mireldon {

namespace {

std::optional<std::vector<char>> read_whole_file(const std::filesystem::path& path) {
    // In one sized read: the CJK face is about 19 MB, and a character at a time cost a
    // good part of the time before the window's first picture.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::vector<char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

const FontData* find_font(const FontDefinitions& defs, const std::string& name) {
    for (const auto& [n, d] : defs.font_data)
        if (n == name) return &d;
    return nullptr;
}

// The face's ascender-to-descender height in ems, as the toolkit's rasteriser measures it;
// nullopt when the bytes are no scalable face.
std::optional<float> face_height_in_ems(const FontData& d) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return std::nullopt;
    std::optional<float> ratio;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(d.bytes.data()),
                           static_cast<FT_Long>(d.bytes.size()), d.face_index, &face) == 0) {
        if (FT_IS_SCALABLE(face) && face->units_per_EM > 0 && face->ascender > face->descender)
            ratio = static_cast<float>(face->ascender - face->descender) /
                    static_cast<float>(face->units_per_EM);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return ratio;
}

// Each face of a family is requested at its own height so that all of them draw the
// same em; the toolkit's built-in face, whose metrics are not at hand, counts as the
// primary face.
ImFont* build_family(ImFontAtlas* atlas, const FontDefinitions& defs,
                     const std::vector<std::string>& family, float primary_ratio) {
    constexpr float reference = 100.0f;
    ImFont* font = nullptr;
    float first_ratio = primary_ratio;
    for (const std::string& name : family) {
        const FontData* d = name == toolkit_default_font ? nullptr : find_font(defs, name);
        float ratio = primary_ratio;
        if (d) ratio = face_height_in_ems(*d).value_or(primary_ratio);
        if (!font) first_ratio = ratio;
        ImFontConfig cfg;
        cfg.MergeMode = font != nullptr;
        cfg.SizePixels = reference * ratio / first_ratio;
        std::snprintf(cfg.Name, IM_ARRAYSIZE(cfg.Name), "%s", name.c_str());
        ImFont* added = nullptr;
        if (name == toolkit_default_font) {
            added = atlas->AddFontDefault(&cfg);
        } else if (d && !d->bytes.empty()) {
            cfg.FontDataOwnedByAtlas = false;
            cfg.FontNo = static_cast<ImU32>(d->face_index);
            added = atlas->AddFontFromMemoryTTF(const_cast<char*>(d->bytes.data()),
                                                static_cast<int>(d->bytes.size()), cfg.SizePixels,
                                                &cfg);
        }
        if (!font) font = added;
    }
    return font;
}

// One file serves both families; every font size goes to the toolkit multiplied by the
// primary face's height in ems.
void install_fonts(Appearance& a, FontDefinitions defs) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    atlas->Clear();
    a.fonts = std::move(defs);
    // The proportional family's first face sets the scale of every size.
    a.em_to_toolkit = 1.0f;
    const auto& prop = a.fonts.proportional;
    if (!prop.empty())
        if (const FontData* d = find_font(a.fonts, prop.front()))
            a.em_to_toolkit = face_height_in_ems(*d).value_or(1.0f);
    a.proportional = build_family(atlas, a.fonts, prop, a.em_to_toolkit);
    a.monospace = build_family(atlas, a.fonts, a.fonts.monospace, a.em_to_toolkit);
    if (!a.proportional) a.proportional = atlas->AddFontDefault();
    if (!a.monospace) a.monospace = a.proportional;
    ImGui::GetIO().FontDefault = a.proportional;
    ImGui::GetStyle().FontScaleMain = a.em_to_toolkit;
}

// The light visuals with the program's palette. The toolkit has one border colour
// for every widget state and one frame fill for check boxes, combo boxes and text
// fields alike; the state outlines, the idle control fill and the pressed text colour
// are drawn by the widgets themselves (styled_button, ui/widgets.h).
void apply_visuals(ImGuiStyle& style) {
    using namespace palette;
    ImGui::StyleColorsLight(&style);
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = vec4(text_primary);
    c[ImGuiCol_TextDisabled] = vec4(text_secondary);
    c[ImGuiCol_WindowBg] = vec4(white);
    c[ImGuiCol_ChildBg] = vec4(transparent);
    c[ImGuiCol_PopupBg] = vec4(white);
    c[ImGuiCol_Border] = vec4(line_gray);
    c[ImGuiCol_BorderShadow] = vec4(transparent);
    // Text-field background (the extreme background).
    c[ImGuiCol_FrameBg] = vec4(white);
    c[ImGuiCol_FrameBgHovered] = vec4(white);
    c[ImGuiCol_FrameBgActive] = vec4(white);
    c[ImGuiCol_TitleBg] = vec4(band_fill);
    c[ImGuiCol_TitleBgActive] = vec4(band_fill);
    c[ImGuiCol_TitleBgCollapsed] = vec4(band_fill);
    c[ImGuiCol_MenuBarBg] = vec4(band_fill);
    c[ImGuiCol_ScrollbarBg] = vec4(faint_fill);
    c[ImGuiCol_ScrollbarGrab] = vec4(line_gray);
    c[ImGuiCol_ScrollbarGrabHovered] = vec4(text_secondary);
    c[ImGuiCol_ScrollbarGrabActive] = vec4(pressed_blue);
    c[ImGuiCol_CheckMark] = vec4(accent_blue);
    c[ImGuiCol_SliderGrab] = vec4(accent_blue);
    c[ImGuiCol_SliderGrabActive] = vec4(pressed_blue);
    // Idle, hovered and pressed interactive widgets.
    c[ImGuiCol_Button] = vec4(control_gray);
    c[ImGuiCol_ButtonHovered] = vec4(white);
    c[ImGuiCol_ButtonActive] = vec4(pressed_blue);
    // Selectable entries of open menus and combo boxes.
    c[ImGuiCol_Header] = vec4(accent_blue);
    c[ImGuiCol_HeaderHovered] = vec4(control_gray);
    c[ImGuiCol_HeaderActive] = vec4(pressed_blue);
    c[ImGuiCol_Separator] = vec4(line_gray);
    c[ImGuiCol_SeparatorHovered] = vec4(accent_blue);
    c[ImGuiCol_SeparatorActive] = vec4(pressed_blue);
    c[ImGuiCol_ResizeGrip] = vec4(transparent);
    c[ImGuiCol_ResizeGripHovered] = vec4(accent_blue);
    c[ImGuiCol_ResizeGripActive] = vec4(pressed_blue);
    c[ImGuiCol_TableHeaderBg] = vec4(control_gray);
    c[ImGuiCol_TableBorderStrong] = vec4(line_gray);
    c[ImGuiCol_TableBorderLight] = vec4(line_gray);
    c[ImGuiCol_TableRowBg] = vec4(transparent);
    c[ImGuiCol_TableRowBgAlt] = vec4(faint_fill);
    // Selected text keeps its own colour here, so the accent fill is see-through.
    ImVec4 sel = vec4(accent_blue);
    sel.w = 0.35f;
    c[ImGuiCol_TextSelectedBg] = sel;
    c[ImGuiCol_TextLink] = vec4(accent_blue);
    c[ImGuiCol_PlotHistogram] = vec4(accent_blue);
    c[ImGuiCol_PlotHistogramHovered] = vec4(pressed_blue);
    c[ImGuiCol_NavCursor] = vec4(accent_blue);
    c[ImGuiCol_ModalWindowDimBg] = modal_dim;

    style.WindowBorderSize = 1.0f;
    style.WindowRounding = 12.0f;
    style.PopupRounding = 10.0f;
    style.PopupBorderSize = 1.0f;
    style.ChildRounding = 8.0f;
    style.FrameRounding = 8.0f;
    style.FrameBorderSize = 1.0f;
    style.GrabRounding = 8.0f;
}

}  // namespace

FontDefinitions default_font_definitions() {
    FontDefinitions defs;
    defs.proportional = {toolkit_default_font};
    defs.monospace = {toolkit_default_font};
    return defs;
}

void add_font_file(int& counter, FontData data, FontDefinitions& fonts, bool primary) {
    std::string name = "ext-" + std::to_string(counter);
    ++counter;
    auto same = [&](const auto& entry) { return entry.first == name; };
    if (auto it = std::find_if(fonts.font_data.begin(), fonts.font_data.end(), same);
        it != fonts.font_data.end())
        it->second = std::move(data);
    else
        fonts.font_data.emplace_back(name, std::move(data));
    if (primary)
        fonts.proportional.insert(fonts.proportional.begin(), name);
    else
        fonts.proportional.push_back(name);
    fonts.monospace.push_back(name);
}

FontDefinitions collect_system_fonts() {
    FontDefinitions defs = default_font_definitions();
    int counter = 0;
    for (const platform::FontFile& f : platform::cjk_font_candidates()) {
        if (auto bytes = read_whole_file(f.path)) {
            add_font_file(counter, FontData{std::move(*bytes), f.face_index}, defs, true);
            break;
        }
    }
    for (const platform::FontFile& f : platform::fallback_font_files()) {
        if (auto bytes = read_whole_file(f.path))
            add_font_file(counter, FontData{std::move(*bytes), f.face_index}, defs, false);
    }
    return defs;
}

ImFont* proportional_font(const Appearance& appearance) {
    return appearance.proportional ? appearance.proportional : ImGui::GetFont();
}

float toolkit_font_size(const Appearance& appearance, float size) {
    return toolkit::round_pixel(size * appearance.em_to_toolkit);
}

void setup_appearance(Appearance& appearance, ImGuiContext* context) {
    appearance.context = context;
    ImGui::SetCurrentContext(context);
    install_fonts(appearance, collect_system_fonts());
    apply_visuals(ImGui::GetStyle());
    apply_font_size(appearance, 13.0f);
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDragThreshold = 10.0f;
    // The toolkit's own double-click distance is 6 pixels; the click distance serves both.
    io.MouseDoubleClickMaxDist = io.MouseDragThreshold;
    io.MouseDoubleClickTime = 0.5f;
}

void apply_font_size(Appearance& appearance, float size) {
    ImGuiContext* ctx = appearance.context;
    if (!ctx) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx);
    ImGuiStyle style = ImGui::GetStyle();
    TextStyles t = appearance.text;
    t.small = std::max(size - 2.0f, 8.0f);
    t.body = size;
    t.button = size;
    t.heading = size + 4.0f;
    t.monospace = size;
    t.interact_min_height = std::max(2.0f * size + 8.0f, 28.0f);
    style.ItemSpacing = ImVec2(8.0f, 6.0f);
    style.FramePadding = ImVec2(12.0f, 6.0f);
    // Inside a frame the toolkit takes a new base size only at the next frame.
    if (!toolkit::frame_in_progress(ctx)) style.FontSizeBase = t.body;
    style._NextFrameFontSizeBase = t.body;
    ImGui::GetStyle() = style;
    appearance.text = t;
    ImGui::SetCurrentContext(previous);
}

}  // namespace mireldon
