// row_ops_bench: the row commands on the million-row product list, as the dispatcher runs
// them: CopyText of 100,000 selected rows and DeleteRows of 50,000 rows (after the
// confirmation, with its undo snapshot and status line).
//
//   build/bench/row_ops_bench [--rows N] [--runs N]
//
// The product list comes from $MIRELDON_BENCH_DIR (default /tmp/mireldon-bench), generated
// on first use, and is loaded once through the load worker. The commands run against the
// tests' fake platform: its clipboard keeps a copy of the text, as the system's does, and
// its confirmation box answers Yes at once. Wall-clock and processor times; prints
// figures only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/app.h"
#include "app/document.h"
#include "app/handle_action.h"
#include "app/row_ops.h"
#include "bench_document.h"
#include "bench_util.h"
#include "support/fake_platform.h"

namespace mireldon {
namespace {

constexpr double target_copy_text_ms = 300.0;
constexpr double target_delete_ms = 200.0;

double ms_since(std::chrono::steady_clock::time_point start) { return seconds_since(start) * 1000; }

double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// Wall-clock and processor time of a step; the machine is shared, so both are shown.
struct Timing {
    std::vector<double> wall, cpu;
    template <class F>
    void run(F&& step) {
        const double c = cpu_ms();
        const auto start = std::chrono::steady_clock::now();
        step();
        wall.push_back(ms_since(start));
        cpu.push_back(cpu_ms() - c);
    }
    void print(const char* what) const {
        std::printf("  %-34s wall median %7.1f ms (best %7.1f), processor median %7.1f ms\n", what,
                    median(wall), *std::min_element(wall.begin(), wall.end()), median(cpu));
    }
};

// `count` rows spread evenly over the table.
std::set<std::size_t> spread_selection(std::size_t rows, std::size_t count) {
    std::set<std::size_t> out;
    const std::size_t step = std::max<std::size_t>(1, rows / count);
    for (std::size_t i = 0; i < rows && out.size() < count; i += step) out.insert(i);
    return out;
}

void bench_copy_text(App& app, int runs) {
    const std::size_t count = std::min<std::size_t>(100000, app.rows.size());
    std::printf("CopyText of %zu selected rows, %zu visible columns (target under %.0f ms)\n",
                count, app.column_order.size(), target_copy_text_ms);
    for (const char* layout : {"first", "spread"}) {
        app.selected_rows.clear();
        if (std::string_view(layout) == "first")
            for (std::size_t i = 0; i < count; ++i)
                app.selected_rows.insert(app.selected_rows.end(), i);
        else
            app.selected_rows = spread_selection(app.rows.size(), count);
        Timing build, whole, plain_copy;
        std::size_t bytes = 0;
        for (int r = 0; r < runs; ++r) {
            build.run([&] { bytes = selection_as_text(app).size(); });
            fake::state().clipboard.reset();  // the old text is not freed inside the timing
            whole.run([&] { handle_action(app, Action::CopyText); });
            // What one copy of that much text into fresh memory costs on this machine now.
            const std::string& text = *fake::state().clipboard;
            plain_copy.run([&] { std::string copy(text); });
        }
        std::printf(" %s %zu rows, %.1f MB of text:\n", layout, count, megabytes(bytes));
        build.print("text built (the program's part)");
        whole.print("CopyText with the clipboard's copy");
        plain_copy.print("reference: one std::string copy");
    }
    fake::state().clipboard.reset();
}

void bench_delete_rows(App& app, int runs) {
    const std::size_t count = std::min<std::size_t>(50000, app.rows.size());
    const std::size_t before = app.rows.size();
    std::printf(
        "\nDeleteRows of %zu of %zu rows after the confirmation, with its undo snapshot "
        "(target under %.0f ms)\n",
        count, before, target_delete_ms);
    Timing t;
    for (int r = 0; r < runs; ++r) {
        app.selected_rows = spread_selection(app.rows.size(), count);
        fake::state().box_answers.push_back(platform::BoxAnswer::Yes);
        t.run([&] { handle_action(app, Action::DeleteRows); });
        if (app.rows.size() != before - count) {
            std::printf("  deleted %zu rows instead of %zu\n", before - app.rows.size(), count);
            return;
        }
        handle_action(app, Action::Undo);
    }
    t.print("DeleteRows");
}

int usage() {
    std::fprintf(stderr, "usage: row_ops_bench [--rows N] [--runs N]\n");
    return 2;
}

}  // namespace
}  // namespace mireldon

int main(int argc, char** argv) {
    using namespace mireldon;
    BenchArgs args;
    args.rows = 1000000;
    args.python_option = false;
    if (!parse_bench_args(argc, argv, args)) return usage();
    const std::uint64_t rows = args.rows;
    const int runs = args.runs;
    std::filesystem::path path = cached_product_list(rows, FileEncoding::Utf8);
    auto start = std::chrono::steady_clock::now();
    std::optional<LoadedDocument> loaded = load_or_report(path);
    if (!loaded) return 1;
    App app;
    apply_loaded_document(app, std::move(*loaded));
    std::printf("row_ops_bench: %s (%zu rows) loaded in %.1f s; median of the runs\n\n",
                path.filename().c_str(), app.rows.size(), seconds_since(start));
    bench_copy_text(app, runs);
    bench_delete_rows(app, runs);
    std::fflush(stdout);
    std::_Exit(0);  // freeing a million rows proves nothing here
}
