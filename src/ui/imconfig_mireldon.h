// Toolkit configuration shared by every file that includes the toolkit.
#pragma once
// Characters outside the basic plane: toolbar emoji, CJK Extension B names.
#define IMGUI_USE_WCHAR32
#define IMGUI_ENABLE_FREETYPE
#define IMGUI_DISABLE_OBSOLETE_FUNCTIONS
// ImVec2 arithmetic in the program's own drawing code.
#define IMGUI_DEFINE_MATH_OPERATORS
