// The second bar: the font-size control and the shortcut hint.
#pragma once
#include <string>
#include <vector>

#include "app/app.h"
#include "ui/appearance.h"

namespace mireldon {

// The control's measures for base size s: control height h and field width w.
struct SecondBarMetrics {
    float h = 0;
    float w = 0;
};
// Exported for the table of its values in the tests.
SecondBarMetrics second_bar_metrics(float s);

// The band: the label, the step buttons around the size field, and the hint.
void second_bar_panel_body(App& app, const Appearance& appearance);

inline constexpr const char* shortcut_hint =
    "Ctrl+Z / Y \u00b7 元に戻す/やり直し    Ctrl+A すべて選択    Ctrl+C / V コピー/貼り付け";

}  // namespace mireldon
