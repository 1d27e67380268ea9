// The program's entry: the crash handler first, then the window and its frame loop.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "csv_io/text_decode.h"
#include "main/crash_handler.h"
#include "main/icon.h"
#include "main/shell.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    using namespace mireldon;
    std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write instead of killing us
    if (platform::serve_box_request()) return 0;
    install_crash_handler();

    WindowOptions options;
    options.title = "Mireldon - 日本EC向けCSVエディタ";
    options.app_name = options.title;
    options.width = 1280;
    options.height = 760;
    options.min_width = 960;
    options.min_height = 480;
    options.icon = decode_ico_largest(builtin_icon());

    std::vector<std::string> args(argv, argv + argc);
    std::optional<std::string> env_open;
    if (const char* v = std::getenv("KORVANE_OPEN"); v && utf8_valid(v)) env_open = v;

    auto error =
        run_shell(options, [&] { return create_app(args, env_open, report_thread_failure); });
    if (error) {
        std::fprintf(stderr, "Error: %s\n", error->debug().c_str());
        return 1;
    }
    return 0;
}
