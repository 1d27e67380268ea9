// Drives real frames of the toolkit without a window or GPU: the real fonts, the
// texture requests marked as handled, synthetic mouse and key input.
#pragma once
#include <imgui.h>

#include <functional>
#include <string>

#include "app/app.h"
#include "ui/appearance.h"

namespace mireldon::test {

class FrameDriver {
  public:
    // A toolkit context with the program's appearance (fonts through the fake platform).
    explicit FrameDriver(float width = 1280, float height = 760);
    ~FrameDriver();
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    ImGuiContext* context() const { return context_; }
    // The program's appearance in that context, as the window shell owns it.
    Appearance& appearance() { return appearance_; }

    // One frame of `app_update` with the given frame time.
    void frame(App& app, float dt = 1.0f / 60.0f);
    // One frame of an arbitrary body (for widgets tested alone).
    void frame(const std::function<void()>& body, float dt = 1.0f / 60.0f);
    void frames(App& app, int n, float dt = 1.0f / 60.0f);
    // Frames without input after an input frame, paced as the window shell paces them
    // (its settle frames, the frames the toolkit needs for queued input and until what
    // is drawn stops changing, then the frames the update asks for), each taking
    // `frame_time`. Stops where the shell would wait for input, or at `limit` seconds
    // after the input frame. `after_frame` gets each frame's start time. Returns the
    // number of frames drawn.
    int idle(App& app, double limit, const std::function<void(double)>& after_frame = {},
             double frame_time = 1.0 / 60.0);

    void mouse_move(ImVec2 pos);
    void mouse_button(int button, bool down);
    // Moves, presses and releases over the next frames.
    void click(App& app, ImVec2 pos, int button = 0);
    void key(ImGuiKey key, bool down);
    void chars(const std::string& utf8);

    ImVec2 size() const { return size_; }
    void resize(ImVec2 s) { size_ = s; }

  private:
    void begin_frame(float dt);
    void end_frame();
    ImGuiContext* context_ = nullptr;
    Appearance appearance_;
    ImVec2 size_;
};

}  // namespace mireldon::test
