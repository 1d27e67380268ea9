// The native window shell: one SDL window with an OpenGL 3 surface running the
// toolkit's frame loop until the window is closed.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "app/app.h"
#include "main/icon.h"

namespace mireldon {

struct WindowOptions {
    std::string title;
    std::string app_name;  // where the shell keeps its saved state
    int width = 0, height = 0;
    int min_width = 0, min_height = 0;
    std::optional<RgbaImage> icon;
};

struct ShellError {
    std::string what;
    std::string debug() const { return "ShellError(\"" + what + "\")"; }
};

using AppCreator = std::function<App()>;

// Returns when the window closes; an error when the shell cannot start.
std::optional<ShellError> run_shell(const WindowOptions& options, const AppCreator& create);

}  // namespace mireldon
