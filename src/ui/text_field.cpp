#include "ui/text_field.h"

namespace mireldon {

int text_field_callback(ImGuiInputTextCallbackData* data) {
    auto* field = static_cast<TextFieldState*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        field->text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = field->text->data();
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && field->taking_focus) {
        data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
        field->taking_focus = false;
    }
    return 0;
}

}  // namespace mireldon
