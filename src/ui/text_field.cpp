/*
 * Connects the toolkit's text fields to the platform clipboard and supplies their input callback.
 * A paste reads the platform clipboard into a file-level string whose buffer the toolkit then
 * reads. A copy passes the text straight through. The callback keeps the edited std::string sized
 * to the toolkit's text and moves the caret when the field takes the focus.
 */
#include "ui/text_field.h"

#include <optional>
#include <utility>

#include "platform/platform.h"

namespace mireldon {

namespace {

// The last text pasted, which the toolkit reads until the next paste.
std::string pasted_text;

const char* clipboard_text_for_toolkit(ImGuiContext*) {
    std::optional<std::string> text = platform::clipboard_text();
    if (!text) return nullptr;
    pasted_text = std::move(*text);
    return pasted_text.c_str();
}

void set_clipboard_text_from_toolkit(ImGuiContext*, const char* text) {
    platform::set_clipboard_text(text);
}

}  // namespace

int text_field_callback(ImGuiInputTextCallbackData* data) {
    auto* field = static_cast<TextFieldState*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        // Resizing may move the string's storage, so Buf is pointed at the new data before the
        // toolkit writes into it.
        field->text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = field->text->data();
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && field->taking_focus) {
        data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
        // Cleared so that the caret is moved only once, on the frame the field takes the focus.
        field->taking_focus = false;
    }
    return 0;
}

void connect_text_fields_to_clipboard() {
    ImGuiPlatformIO& io = ImGui::GetPlatformIO();
    io.Platform_GetClipboardTextFn = clipboard_text_for_toolkit;
    io.Platform_SetClipboardTextFn = set_clipboard_text_from_toolkit;
}

}  // namespace mireldon
