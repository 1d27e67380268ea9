/*
 * Runs real toolkit frames without a window for tests. begin_frame makes the driver's context
 * current, sets the size and frame time and clears the trace. The caller's update then runs, and
 * end_frame renders, counts the frame on the fake platform and marks every pending texture request
 * done. Input helpers only queue events for the next frame to consume, so click spreads move,
 * press and release over three frames. idle replays the window shell's pacing through FramePacer
 * on a simulated clock starting at zero, drawing until the pacer would wait for input or the limit
 * passes.
 */
#include "support/frame_driver.h"

#include "main/frame_pacing.h"
#include "support/fake_platform.h"
#include "ui/app_update.h"
#include "ui/appearance.h"
#include "ui/text_field.h"
#include "ui/trace.h"

namespace mireldon::test {

FrameDriver::FrameDriver(float width, float height) : size_(width, height) {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No ini file, so no window layout is read from or written to disk between tests.
    io.IniFilename = nullptr;
    io.DisplaySize = size_;
    // With the renderer declared as handling textures, the font atlas goes through the texture
    // requests that end_frame answers.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    // A blinking cursor would make what is drawn differ from frame to frame.
    io.ConfigInputTextCursorBlink = false;
    setup_appearance(appearance_, context_);
    connect_text_fields_to_clipboard();
}

FrameDriver::~FrameDriver() {
    ImGui::SetCurrentContext(context_);
    ImGui::DestroyContext(context_);
}

void FrameDriver::begin_frame(float dt) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // The size is applied every frame, so resize takes effect at the next begin_frame.
    io.DisplaySize = size_;
    io.DeltaTime = dt;
    // Tracing is on and emptied each frame, so trace::frame holds only the current frame's drawn
    // items.
    trace::enabled = true;
    trace::frame.clear();
    ImGui::NewFrame();
}

void FrameDriver::end_frame() {
    ImGui::Render();
    // Counted after Render, so anything the update raises sees only the frames before this one.
    ++fake::state().frames_ended;
    // No GPU: every texture request counts as done.
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
        if (tex->Status == ImTextureStatus_WantCreate ||
            tex->Status == ImTextureStatus_WantUpdates) {
            tex->SetTexID(static_cast<ImTextureID>(1));
            tex->SetStatus(ImTextureStatus_OK);
        } else if (tex->Status == ImTextureStatus_WantDestroy && tex->UnusedFrames > 0) {
            tex->SetTexID(ImTextureID_Invalid);
            tex->SetStatus(ImTextureStatus_Destroyed);
        }
    }
}

void FrameDriver::frame(App& app, float dt) {
    begin_frame(dt);
    // Cleared before the update, so repaint_after holds only what this frame's update asks for;
    // idle reads it after each frame.
    app.repaint_after.reset();
    app_update(app, appearance_);
    end_frame();
}

void FrameDriver::frame(const std::function<void()>& body, float dt) {
    begin_frame(dt);
    body();
    end_frame();
}

void FrameDriver::frames(App& app, int n, float dt) {
    for (int i = 0; i < n; ++i) frame(app, dt);
}

int FrameDriver::idle(App& app, double limit, const std::function<void(double)>& after_frame,
                      double frame_time) {
    using Clock = FramePacer::Clock;
    using Seconds = std::chrono::duration<double>;
    auto span = [](double s) { return std::chrono::duration_cast<Clock::duration>(Seconds(s)); };
    // The clock starts at its epoch, so seconds since zero are seconds since the caller's input
    // frame began.
    const Clock::time_point zero{};
    Clock::time_point start = zero;  // of the input frame the caller has just drawn
    FramePacer pacer;
    // The first report marks the caller's frame as an input frame, from which the pacer plans its
    // settle frames.
    pacer.frame_drawn(start, true, app.repaint_after, current_frame_facts());
    int drawn = 0;
    for (;;) {
        // Each frame ends frame_time after it starts, and the pacer's wait adds to that. With
        // frame_time 1/60 and a wait of 0.1 s, the next start is about 0.1167 s later, which is
        // also that frame's dt.
        Clock::time_point end = start + span(frame_time);
        auto wait = pacer.wait(end);
        // No wait means the shell would block for input, so idling ends here.
        if (!wait) break;
        Clock::time_point next = end + *wait;
        // The limit counts from the input frame's start; a frame due after it is not drawn.
        if (Seconds(next - zero).count() > limit) break;
        frame(app, static_cast<float>(Seconds(next - start).count()));
        ++drawn;
        start = next;
        pacer.frame_drawn(start, false, app.repaint_after, current_frame_facts());
        if (after_frame) after_frame(Seconds(start - zero).count());
    }
    return drawn;
}

void FrameDriver::mouse_move(ImVec2 pos) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().AddMousePosEvent(pos.x, pos.y);
}

void FrameDriver::mouse_button(int button, bool down) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().AddMouseButtonEvent(button, down);
}

void FrameDriver::click(App& app, ImVec2 pos, int button) {
    // Each event gets its own frame, so the toolkit sees the hover before the press and the press
    // before the release.
    mouse_move(pos);
    frame(app);
    mouse_button(button, true);
    frame(app);
    mouse_button(button, false);
    frame(app);
}

void FrameDriver::key(ImGuiKey k, bool down) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().AddKeyEvent(k, down);
}

void FrameDriver::chars(const std::string& utf8) {
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
}

}  // namespace mireldon::test
