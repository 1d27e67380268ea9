// Every use of the toolkit's internals below was checked against Dear ImGui 1.92.2b
// (IMGUI_VERSION_NUM 19222): the fields and functions of imgui_internal.h change between
// versions without notice, so another version must be checked here again before it builds.
#include "ui/toolkit_ext.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string_view>

// Wraps the toolkit's internal state and functions in small calls that take and return plain
// types. Most calls read or write the current window or table, so they hold only between the
// toolkit's Begin and End of that window or table within a frame. Others look windows up by title,
// walk the toolkit's table pool or scan its input queues. The asserts stop the build when the
// toolkit's version, or the value of either flag the header mirrors, differs from what was
// checked.
static_assert(IMGUI_VERSION_NUM == 19222, "toolkit_ext.cpp was checked against Dear ImGui 1.92.2b");
// The header copies these two flag values as plain numbers, so a change in the toolkit fails the
// build here instead of setting a wrong bit.
static_assert(mireldon::toolkit::combo_custom_preview == ImGuiComboFlags_CustomPreview);
static_assert(mireldon::toolkit::selectable_span_avail_width ==
              ImGuiSelectableFlags_SpanAvailWidth);

namespace mireldon::toolkit {

int next_utf8_char(unsigned int& c, const char* s, const char* end) {
    return ImTextCharFromUtf8(&c, s, end);
}

ImGuiID active_id() { return ImGui::GetActiveID(); }
ImGuiID hovered_id_last_frame() { return GImGui->HoveredIdPreviousFrame; }
bool activated_by_nav(ImGuiID id) { return GImGui->NavActivateId == id; }

bool combo_popup_open(const char* label) {
    // The popup's identity is this name hashed with the combo's own ID as seed, so the call must
    // run under the same ID stack the combo is drawn in.
    const ImGuiID popup =
        ImHashStr("##ComboPopup", 0, ImGui::GetID(label));  // as BeginCombo names it
    return ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None);
}

ButtonItem button_item(ImGuiID id, ImVec2 min, ImVec2 max) {
    ImGui::GetCurrentWindow();  // marks the window written to, as a widget does
    const ImRect bb(min, max);
    // ItemSize comes before ItemAdd, so the box takes its place in the layout even when ItemAdd
    // reports it clipped and the item comes back unshown.
    ImGui::ItemSize(bb);
    ButtonItem item;
    if (!ImGui::ItemAdd(bb, id)) return item;
    item.shown = true;
    // ButtonBehavior fills hovered and held, and returns whether the item was clicked in this
    // frame.
    item.clicked = ImGui::ButtonBehavior(bb, id, &item.hovered, &item.held);
    return item;
}

void mark_item_edited(ImGuiID id) { ImGui::MarkItemEdited(id); }

void draw_check_mark(ImDrawList* draw, ImVec2 pos, ImU32 color, float size) {
    ImGui::RenderCheckMark(draw, pos, color, size);
}

bool sized_input_text(const char* id, char* buf, int buf_size, ImVec2 box,
                      ImGuiInputTextFlags flags, ImGuiInputTextCallback callback, void* user) {
    return ImGui::InputTextEx(id, nullptr, buf, buf_size, box, flags, callback, user);
}

bool begin_combo_preview() { return ImGui::BeginComboPreview(); }
void end_combo_preview() { ImGui::EndComboPreview(); }

std::optional<bool> focus_is_in_current_window() {
    const ImGuiContext& g = *GImGui;
    // RootWindowPopupTree maps a popup back to the window it was opened from, so focus in a menu
    // or combo popup counts as focus in its owner. Comparing with the current window's RootWindow
    // lets a child window answer for its root.
    const ImGuiWindow* nav = g.NavWindow ? g.NavWindow->RootWindowPopupTree : nullptr;
    if (!nav || (nav->Flags & (ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_Tooltip)))
        return std::nullopt;
    return nav == ImGui::GetCurrentWindow()->RootWindow;
}

ImGuiWindowFlags current_window_flags() { return ImGui::GetCurrentWindow()->Flags; }
void set_current_window_flags(ImGuiWindowFlags flags) { ImGui::GetCurrentWindow()->Flags = flags; }

std::optional<ImVec2> window_size(const char* title) {
    if (const ImGuiWindow* w = ImGui::FindWindowByName(title)) return w->Size;
    return std::nullopt;
}

std::optional<Box> window_rect(const char* title) {
    if (const ImGuiWindow* w = ImGui::FindWindowByName(title)) return Box{w->Pos, w->Pos + w->Size};
    return std::nullopt;
}

float window_clip_bottom() { return ImGui::GetCurrentWindow()->InnerClipRect.Max.y; }
Box window_view_rect() {
    const ImRect r = ImGui::GetCurrentWindow()->InnerClipRect;
    return {r.Min, r.Max};
}

float window_inner_height() { return ImGui::GetCurrentWindow()->InnerRect.GetHeight(); }

void grow_content_width(float x) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // CursorMaxPos only grows here, and the toolkit derives the content width from it, so an `x`
    // below the present extent changes nothing.
    window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, x);
}

float table_top() { return ImGui::GetCurrentTable()->OuterRect.Min.y; }
Box table_outer_rect() {
    const ImRect r = ImGui::GetCurrentTable()->OuterRect;
    return {r.Min, r.Max};
}

float table_row_top() { return ImGui::GetCurrentTable()->RowPosY1; }
float table_scroll_x() { return ImGui::GetCurrentTable()->InnerWindow->Scroll.x; }
int table_column_count() { return ImGui::GetCurrentTable()->ColumnsCount; }

TableColumnWidth table_column_width(int column) {
    // `column` must lie in [0, table_column_count()), because Columns is indexed directly.
    const ImGuiTableColumn& c = ImGui::GetCurrentTable()->Columns[column];
    return {c.UserID, c.InitStretchWeightOrWidth, c.WidthRequest};
}

void impose_declared_widths() {
    ImGuiTable& table = *ImGui::GetCurrentTable();
    for (int k = 0; k < table.ColumnsCount; ++k)
        table.Columns[k].WidthRequest = table.Columns[k].InitStretchWeightOrWidth;
}

void remember_table_scale(ImGuiID id, float font_size) {
    // TableFindByID yields null for a table that has not been drawn yet, and then nothing is set.
    if (ImGuiTable* table = ImGui::TableFindByID(id)) table->RefScale = font_size;
}

float mouse_stationary_seconds() { return GImGui->MouseStationaryTimer; }

ButtonEvents button_events_this_frame() {
    ButtonEvents events;
    // InputEventsTrail holds the events the toolkit consumed in this frame, so both halves of a
    // quick click show; presses of any button merge into any_press.
    for (const ImGuiInputEvent& e : GImGui->InputEventsTrail) {
        if (e.Type != ImGuiInputEventType_MouseButton) continue;
        const int b = e.MouseButton.Button;
        // Button numbers outside the array are skipped, so `released` is never indexed out of
        // range.
        if (b < 0 || b >= ImGuiMouseButton_COUNT) continue;
        if (e.MouseButton.Down)
            events.any_press = true;
        else
            events.released[b] = true;
    }
    return events;
}

bool input_events_queued() {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    return g && !g->InputEventsQueue.empty();
}

void drop_mouse_positions_queued_by(void (*call)()) {
    ImVector<ImGuiInputEvent>& queue = GImGui->InputEventsQueue;
    const int before = queue.Size;
    call();
    // Walking from the back keeps the indices still to visit valid after each erase. Only events
    // from `before` on, the ones `call` added, are looked at, and a position of -FLT_MAX, the
    // toolkit's mark that the pointer has left, is kept.
    for (int i = queue.Size - 1; i >= before; --i) {
        const ImGuiInputEvent& e = queue[i];
        if (e.Type == ImGuiInputEventType_MousePos && e.MousePos.PosX != -FLT_MAX)
            queue.erase(queue.Data + i);
    }
}

bool frame_in_progress(ImGuiContext* context) { return context->WithinFrameScope; }

void add_settings_section(const SettingsSection& section) {
    ImGuiSettingsHandler handler;
    handler.TypeName = section.type_name;
    handler.TypeHash = ImHashStr(section.type_name);
    handler.UserData = const_cast<SettingsSection*>(&section);
    // Each lambda captures nothing, so it converts to the toolkit's plain function pointer; it
    // reaches the section only through UserData.
    handler.ReadOpenFn = [](ImGuiContext*, ImGuiSettingsHandler* h, const char* name) {
        return static_cast<SettingsSection*>(h->UserData)->open(name);
    };
    handler.ReadLineFn = [](ImGuiContext*, ImGuiSettingsHandler* h, void* entry, const char* line) {
        static_cast<SettingsSection*>(h->UserData)->read_line(entry, line);
    };
    handler.WriteAllFn = [](ImGuiContext*, ImGuiSettingsHandler* h, ImGuiTextBuffer* out) {
        static_cast<SettingsSection*>(h->UserData)->write_all(h->TypeName, *out);
    };
    ImGui::AddSettingsHandler(&handler);
}

void mark_settings_changed() { ImGui::MarkIniSettingsDirty(); }

bool tooltip_on_screen() {
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    return tip && tip->Active && !tip->Hidden;
}

bool text_input_active_in(const char* title) {
    const ImGuiContext& g = *GImGui;
    // InputTextState.ID equal to ActiveId tells that the active item is a text field. The window
    // name is matched as a substring, so child windows, whose names begin with the parent's title,
    // count too.
    return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId && g.ActiveIdWindow &&
           std::string_view(g.ActiveIdWindow->Name).find(title) != std::string_view::npos;
}

std::optional<TitleBar> title_bar(const char* title) {
    const ImGuiWindow* w = ImGui::FindWindowByName(title);
    if (!w) return std::nullopt;
    const ImRect bar = w->TitleBarRect();
    return TitleBar{bar.Min, bar.Max, w->TitleBarHeight};
}

int window_display_index(const char* title) {
    const ImGuiContext& g = *GImGui;
    for (int i = 0; i < g.Windows.Size; ++i)
        if (std::string_view(g.Windows[i]->Name) == title) return i;
    return -1;
}

const ImDrawList* window_draw_list(const char* title) {
    const ImGuiWindow* w = ImGui::FindWindowByName(title);
    return w ? w->DrawList : nullptr;
}

namespace {

ImGuiTable* last_table() {
    ImGuiContext& g = *GImGui;
    ImGuiTable* last = nullptr;
    // Free slots give null from TryGetMapData and are skipped, so the live table in the highest
    // slot is returned, or null when there is none.
    for (int i = 0; i < g.Tables.GetMapSize(); ++i)
        if (ImGuiTable* t = g.Tables.TryGetMapData(i)) last = t;
    return last;
}

}  // namespace

std::optional<TableScroll> last_table_scroll() {
    const ImGuiTable* t = last_table();
    if (!t) return std::nullopt;
    ImGuiWindow* body = t->InnerWindow;
    TableScroll s;
    s.column_count = t->ColumnsCount;
    s.pos = body->Pos;
    s.scroll = body->Scroll;
    s.scroll_max = body->ScrollMax;
    s.content_size = body->ContentSize;
    s.bar_x = body->ScrollbarX;
    s.bar_y = body->ScrollbarY;
    const ImRect bar = ImGui::GetWindowScrollbarRect(body, ImGuiAxis_Y);
    s.bar_y_min = bar.Min;
    s.bar_y_max = bar.Max;
    s.draw = body->DrawList;
    return s;
}

void scroll_last_table_x(float x) {
    // SetScrollX records a target that the toolkit applies when the inner window next begins.
    if (ImGuiTable* t = last_table()) ImGui::SetScrollX(t->InnerWindow, x);
}

// --- keys

void lock_key_this_frame(ImGuiKey key, ImGuiID owner) {
    ImGui::SetKeyOwner(key, owner, ImGuiInputFlags_LockThisFrame);
}

// The hash is seeded with 0, unlike ImGui::GetID, which seeds with the current ID stack, so every
// caller that uses the same name gets the same owner.
ImGuiID key_owner_id(const char* name) { return ImHashStr(name); }

bool typing_queued() {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g) return false;
    for (const ImGuiInputEvent& e : g->InputEventsQueue) {
        if (e.Type == ImGuiInputEventType_Text) return true;
        // IsLRModKey matches the left and right Ctrl, Shift, Alt and Super keys.
        if (e.Type == ImGuiInputEventType_Key && e.Key.Down && ImGui::IsKeyboardKey(e.Key.Key) &&
            !ImGui::IsLRModKey(e.Key.Key))
            return true;
    }
    return false;
}

bool focused_text_field_has_selection() {
    const ImGuiContext& g = *GImGui;
    // GetInputTextState gives null unless the active item is the text field whose state the
    // toolkit keeps, and then the answer is false.
    const ImGuiInputTextState* state = ImGui::GetInputTextState(g.ActiveId);
    return state && state->HasSelection();
}

}  // namespace mireldon::toolkit
