// Keyboard shortcuts, turned into actions before anything is drawn.
#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "app/app.h"

namespace mireldon {

// The keys the shortcuts use.
enum class ShortcutKey : std::uint8_t { O, S, Z, Y, C, V, A, Delete };
constexpr std::size_t shortcut_key_count = 8;

class ShortcutKeySet {
  public:
    bool has(ShortcutKey k) const { return bits_[index(k)]; }
    void add(ShortcutKey k) { bits_.set(index(k)); }
    bool operator==(const ShortcutKeySet&) const = default;

  private:
    static std::size_t index(ShortcutKey k) { return static_cast<std::size_t>(k); }
    std::bitset<shortcut_key_count> bits_;
};

// What the interface read of a frame's keys before anything was drawn.
struct FrameKeys {
    ShortcutKeySet pressed;  // pressed in this frame, first or auto-repeated
    bool ctrl = false, shift = false;
    bool text_field_focused = false;    // a text field has the keyboard focus
    bool text_field_selection = false;  // and part of its text is selected
};

// Appends the frame's shortcut codes to `actions`. Returns the keys whose presses it used:
// nothing drawn later in the frame may see them.
ShortcutKeySet handle_shortcuts(App& app, const FrameKeys& keys);

}  // namespace mireldon
