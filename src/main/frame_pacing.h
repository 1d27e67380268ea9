// When the window shell draws its next frame: at once while the toolkit still has
// input queued and for a few frames after input until what is drawn stops changing,
// at the time an update asked for (counted from the start of the frame that asked),
// and otherwise only when input comes.
#pragma once
#include <imgui.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "ui/toolkit_ext.h"

namespace mireldon {

// What a drawn frame leaves behind that decides whether another one is needed.
struct FrameFacts {
    bool input_queued = false;  // the toolkit hands queued input out over several frames
    std::uint64_t drawn = 0;    // a hash of the frame's draw data
};

namespace detail {
inline std::uint64_t hash_bytes(std::uint64_t h, const void* data, std::size_t size) {
    const std::size_t part =
        std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size));
    return (h ^ part) * 0x100000001b3ull + size;
}
}  // namespace detail

// The facts of the frame the current toolkit context has just rendered.
inline FrameFacts current_frame_facts() {
    FrameFacts facts;
    if (!ImGui::GetCurrentContext()) return facts;
    facts.input_queued = toolkit::input_events_queued();
    std::uint64_t h = 0xcbf29ce484222325ull;
    if (const ImDrawData* data = ImGui::GetDrawData(); data && data->Valid) {
        for (const ImDrawList* list : data->CmdLists) {
            h = detail::hash_bytes(h, list->VtxBuffer.Data,
                                   static_cast<std::size_t>(list->VtxBuffer.size_in_bytes()));
            h = detail::hash_bytes(h, list->IdxBuffer.Data,
                                   static_cast<std::size_t>(list->IdxBuffer.size_in_bytes()));
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                const ImTextureID tex = cmd.TexRef.GetTexID();
                const unsigned counts[] = {cmd.VtxOffset, cmd.IdxOffset, cmd.ElemCount};
                h = detail::hash_bytes(h, &cmd.ClipRect, sizeof cmd.ClipRect);
                h = detail::hash_bytes(h, &tex, sizeof tex);
                h = detail::hash_bytes(h, counts, sizeof counts);
            }
        }
    }
    facts.drawn = h;
    return facts;
}

// Queued window events as far as handing them to the toolkit goes.
enum class QueuedEvent { Other, KeyPress, ModifierChange };

// How many of the queued events go to the toolkit before the next frame. It spreads a
// batch of input over frames itself, but lets a modifier change through in the frame of
// the key pressed before it: Ctrl+C typed fast comes as C down, Ctrl up, C up, and the
// frame would see C without Ctrl. So a modifier change after a key press waits a frame.
inline std::size_t events_for_frame(std::span<const QueuedEvent> queued) {
    bool pressed = false;
    for (std::size_t i = 0; i < queued.size(); ++i) {
        if (pressed && queued[i] == QueuedEvent::ModifierChange) return i;
        pressed = pressed || queued[i] == QueuedEvent::KeyPress;
    }
    return queued.size();
}

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;
    // Frames drawn after the last input at the least, so the toolkit's layout settles
    // (auto-sized panels take a frame to learn their size).
    static constexpr int settle_frames = 3;
    // Frames in a row that may each change what is drawn before the window waits
    // anyway: something that changes in every frame must not keep it busy.
    static constexpr int max_changing_frames = 10;

    // A frame that started at `start` has been drawn; `repaint_after` is the time
    // its update asked for the next one, in seconds.
    void frame_drawn(Clock::time_point start, bool had_input, std::optional<double> repaint_after,
                     const FrameFacts& facts = {}) {
        if (had_input) {
            settle_ = settle_frames;
            changing_ = 0;
        } else if (settle_ > 0) {
            --settle_;
        }
        // Two frames in a row that draw the same: the toolkit has settled.
        const bool changed = !last_drawn_ || *last_drawn_ != facts.drawn;
        last_drawn_ = facts.drawn;
        changing_ = changed ? changing_ + 1 : 0;
        busy_ = facts.input_queued || (changed && changing_ <= max_changing_frames);
        asked_ = repaint_after.has_value();
        if (asked_)
            deadline_ = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(*repaint_after));
    }

    // The last frame drew what the one before it drew (the toolkit has laid it out), or
    // frames have changed for as long as they may keep the window busy.
    bool settled() const { return changing_ == 0 || changing_ > max_changing_frames; }

    // How long to wait for input at `now` before drawing anyway; none: no limit.
    std::optional<Clock::duration> wait(Clock::time_point now) const {
        if (settle_ > 0 || busy_) return Clock::duration::zero();
        if (!asked_) return std::nullopt;
        return deadline_ > now ? deadline_ - now : Clock::duration::zero();
    }

    // The same in whole milliseconds (rounded up, so the frame is never early); -1: no limit.
    int wait_ms(Clock::time_point now) const {
        auto w = wait(now);
        if (!w) return -1;
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*w).count());
    }

  private:
    int settle_ = settle_frames;
    int changing_ = 0;
    bool busy_ = false;
    std::optional<std::uint64_t> last_drawn_;
    bool asked_ = false;
    Clock::time_point deadline_{};
};

}  // namespace mireldon
