/*
 * Builds the application object and starts the start-up load from the first argument after the
 * program's name, else from the environment's path; also bumps the table generation, keeps the
 * soonest repaint request and sets the transient message.
 */
#include "app/app.h"

#include <algorithm>

#include "app/load.h"

namespace mireldon {

namespace {
constexpr float toast_shown_seconds = 2.5f;
}  // namespace

void note_table_change(App& app) { ++app.table_generation; }

App create_app(const std::vector<std::string>& args, const std::optional<std::string>& env_open,
               void (*report_thread_failure)(std::exception_ptr)) {
    App app;
    app.report_thread_failure = report_thread_failure;
    if (args.size() >= 2)
        start_load(app, std::filesystem::path(args[1]));
    else if (env_open)
        start_load(app, std::filesystem::path(*env_open));
    return app;
}

void request_repaint_after(App& app, double seconds) {
    // Keeps the earliest request of the frame: asking for 0.5 then 0.1 leaves 0.1, and a later 1.0
    // still leaves 0.1.
    app.repaint_after = app.repaint_after ? std::min(*app.repaint_after, seconds) : seconds;
}

void show_toast(App& app, std::string text) {
    app.toast_text = std::move(text);
    app.toast_seconds = toast_shown_seconds;
}

}  // namespace mireldon
