// Toolkit configuration shared by every file that includes the toolkit.
#pragma once
// Characters outside the basic plane: toolbar emoji, CJK Extension B names.
#define IMGUI_USE_WCHAR32
#define IMGUI_ENABLE_FREETYPE
#define IMGUI_DISABLE_OBSOLETE_FUNCTIONS
