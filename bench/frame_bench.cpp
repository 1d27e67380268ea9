// frame_bench: the processor time of one frame of the whole window, headless, with large
// product lists installed, without and with the blank-cell filter on.
//
//   build/bench/frame_bench [--frames N] [--warmup N] [--max-rows N] [--typing-runs N]
//                           [--typing-only]
//
// One UTF-8 product list of the largest size (1,000,000 rows, or --max-rows N) comes from
// $MIRELDON_BENCH_DIR (default /tmp/mireldon-bench), generated on first use, and is loaded
// once through the load worker; the smaller tables of 10,000 and 100,000 rows are its first
// rows (a shorter list is the start of a longer one). Frames run through the test frame
// driver: the real fonts and toolkit, texture uploads marked as done, no window or GPU, no
// input. Prints figures only.
//
// Then wide tables of 50 rows: a frame of a 100,000-column table, at its left end, in
// the middle and at its right end, against a frame of a 20-column table (target: at most
// twice as long).
//
// Last, typing in the search window at 100,000 rows and at the largest size: a query
// deleted by 20 backspaces and a new one of 11 characters, a key every 40 ms as a person
// types, through real frames paced as the window shell paces them; the time from the last
// key to the hits of the final query (--typing-only runs only this).
#include <imgui.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "app/app.h"
#include "app/document.h"
#include "app/search_state.h"
#include "bench_document.h"
#include "bench_util.h"
#include "main/frame_pacing.h"
#include "model/search.h"
#include "model/shown_rows.h"
#include "support/frame_driver.h"
#include "ui/app_update.h"
#include "ui/status_bar.h"
#include "ui/toolkit_ext.h"
#include "ui/trace.h"

namespace mireldon {
namespace {

constexpr double target_plain_ms = 4.0;
constexpr double target_filter_ratio = 1.5;  // filtered against unfiltered, largest table
constexpr double target_filter_ms = 8.0;
constexpr double target_growth_ms = 1.5;
constexpr double target_status_count_ms = 4.0;

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One frame as the window shell runs it; the drawing record that tests read stays off,
// as in the program.
double timed_frame(test::FrameDriver& driver, App& app) {
    double start = thread_cpu_seconds();
    driver.frame([&] {
        trace::enabled = false;
        app.repaint_after.reset();
        app_update(app, driver.appearance());
    });
    return thread_cpu_seconds() - start;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    std::size_t rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

struct FrameFigures {
    double first_ms = 0;
    double median_ms = 0;
    double p90_ms = 0;
    double max_ms = 0;
    int vertices = 0;  // drawn in the last frame: shows the grid was really laid out
};

FrameFigures measure_frames(test::FrameDriver& driver, App& app, int warmup, int frames) {
    FrameFigures f;
    f.first_ms = timed_frame(driver, app) * 1000;
    for (int i = 0; i < warmup; ++i) timed_frame(driver, app);
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) ms.push_back(timed_frame(driver, app) * 1000);
    f.median_ms = median(ms);
    f.p90_ms = percentile(ms, 0.9);
    f.max_ms = *std::max_element(ms.begin(), ms.end());
    if (const ImDrawData* draw = ImGui::GetDrawData()) f.vertices = draw->TotalVtxCount;
    return f;
}

// The column the filter is put on: one with many blank cells in the product lists.
std::size_t filter_column(const Header& header) {
    auto at = std::find(header.begin(), header.end(), "備考");
    return at != header.end() ? static_cast<std::size_t>(at - header.begin()) : header.size() - 1;
}

// `prefix` and six digits of `n`, so that every label of both tables is equally long.
std::string six_digits(const char* prefix, std::size_t n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06zu", n % 1000000);
    std::string out = prefix;
    out += digits;
    return out;
}

// A table of `columns` columns and `rows` rows of short cells, as a load delivers it.
LoadedDocument wide_document(std::size_t columns, std::size_t rows) {
    LoadedDocument doc;
    doc.path = "wide.csv";
    doc.encoding = FileEncoding::Utf8;
    for (std::size_t c = 0; c < columns; ++c) doc.header.push_back(six_digits("列", c + 1));
    std::vector<std::string> cells(columns);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) cells[c] = six_digits("SKU-", r * 7 + c);
        doc.rows.push_back(Row::from_cells(std::span<const std::string>(cells)));
    }
    return doc;
}

// Scrolls the grid's table sideways to `fraction` of its range (applied at the next frame).
void scroll_grid_to(test::FrameDriver& driver, App& app, float fraction) {
    ImGui::SetCurrentContext(driver.context());
    if (const std::optional<toolkit::TableScroll> s = toolkit::last_table_scroll())
        toolkit::scroll_last_table_x(s->scroll_max.x * fraction);
    timed_frame(driver, app);
    timed_frame(driver, app);
}

void wide_tables(test::FrameDriver& driver, App& app, int warmup, int frames) {
    constexpr std::size_t rows = 50;
    std::printf(
        "\nwide tables of %zu rows, median of %d frames after %d warm-up frames; target: a "
        "frame of 100,000 columns at most 2 x a frame of 20\n",
        rows, frames, warmup);
    apply_loaded_document(app, wide_document(20, rows));
    const FrameFigures narrow = measure_frames(driver, app, warmup, frames);
    std::printf("  %7d columns               median %6.3f ms  p90 %6.3f ms  vertices %d\n", 20,
                narrow.median_ms, narrow.p90_ms, narrow.vertices);
    apply_loaded_document(app, wide_document(100000, rows));
    const FrameFigures first = measure_frames(driver, app, 0, 1);
    std::printf("  %7d columns, first frame (widths measured)  %9.1f ms\n", 100000, first.first_ms);
    double worst = 0;
    for (float at : {0.0f, 0.5f, 1.0f}) {
        scroll_grid_to(driver, app, at);
        const FrameFigures f = measure_frames(driver, app, warmup, frames);
        worst = std::max(worst, f.median_ms / narrow.median_ms);
        std::printf(
            "  %7d columns, scrolled %3.0f %%  median %6.3f ms  p90 %6.3f ms  vertices %d  "
            "(%.2f x)\n",
            100000, at * 100.0f, f.median_ms, f.p90_ms, f.vertices, f.median_ms / narrow.median_ms);
    }
    std::printf("  worst ratio %.2f x (target at most 2 x): %s\n", worst,
                worst <= 2.0 ? "met" : "NOT met");
}

// What the status bar's blank-filter count adds to a frame of the largest table with the
// filter on: the count taken between real frames, as the status bar takes it in each one
// (the grid then reuses the same list), against counting every row afresh by the blank rule.
void report_status_filter_count(test::FrameDriver& driver, App& app, std::size_t filter_col,
                                int frames) {
    app.blank_filter = filter_col;
    note_table_change(app);
    timed_frame(driver, app);
    std::vector<double> kept_ms, afresh_ms;
    std::size_t kept = 0, afresh = 0;
    for (int i = 0; i < frames; ++i) {
        timed_frame(driver, app);
        double start = thread_cpu_seconds();
        kept = status_filter_count(app).value_or(0);
        kept_ms.push_back((thread_cpu_seconds() - start) * 1000);
        start = thread_cpu_seconds();
        afresh = 0;
        for (const Row& row : app.rows) afresh += is_blank_in(row, filter_col) ? 1 : 0;
        afresh_ms.push_back((thread_cpu_seconds() - start) * 1000);
    }
    std::printf(
        "\n  status bar filter count, %zu rows, %zu shown: median %.2f ms, max %.2f ms per frame "
        "(target at most %.0f ms); counting afresh by the blank rule: median %.2f ms%s\n",
        app.rows.size(), kept, median(kept_ms), *std::max_element(kept_ms.begin(), kept_ms.end()),
        target_status_count_ms, median(afresh_ms), kept == afresh ? "" : " (counts differ!)");
}

// A typed key: its key code and the text it types (none for a backspace).
struct Keystroke {
    ImGuiKey key;
    std::string text;
};

ImGuiKey key_of(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<ImGuiKey>(ImGuiKey_A + (c - 'a'));
    if (c >= '0' && c <= '9') return static_cast<ImGuiKey>(ImGuiKey_0 + (c - '0'));
    switch (c) {
        case '-':
            return ImGuiKey_Minus;
        case '.':
            return ImGuiKey_Period;
        case '/':
            return ImGuiKey_Slash;
        case ':':
            return ImGuiKey_Semicolon;
        default:
            return ImGuiKey_Space;
    }
}

std::vector<Keystroke> typed_keys(std::string_view text) {
    std::vector<Keystroke> keys;
    for (char c : text) keys.push_back({key_of(c), std::string(1, c)});
    return keys;
}

// As the window system hands a key over: its press, its character, its release.
void send_key(test::FrameDriver& driver, const Keystroke& k) {
    driver.key(k.key, true);
    if (!k.text.empty()) driver.chars(k.text);
    driver.key(k.key, false);
}

struct TypingFigures {
    double last_key_to_hits_ms = 0;
    int frames = 0;
    int searches = 0;  // frames after which the hits stood for another query
    std::size_t hits = 0;
    bool same_hits = false;
};

// Sends each key at its time (`interval` apart from now) and draws frames as the window
// shell does: at once while input waits, else when the next key comes or the pacer asks.
// Ends with the first frame after the last key that leaves the hits of `final_query`.
TypingFigures type_keys(test::FrameDriver& driver, App& app, const std::vector<Keystroke>& keys,
                        std::chrono::milliseconds interval, const std::string& final_query) {
    using Clock = FramePacer::Clock;
    TypingFigures f;
    FramePacer pacer;
    const Clock::time_point first = Clock::now();
    auto due = [&](std::size_t k) { return first + interval * static_cast<long>(k); };
    auto settled = [&] {
        return app.search_query == final_query && app.last_search_query == final_query &&
               !toolkit::input_events_queued();
    };
    std::size_t sent = 0;
    Clock::time_point last_frame = first;
    for (;;) {
        Clock::time_point now = Clock::now();
        bool got = false;
        for (; sent < keys.size() && due(sent) <= now; ++sent, got = true)
            send_key(driver, keys[sent]);
        if (!got) {
            const std::optional<Clock::duration> wait = pacer.wait(now);
            if (!wait || *wait > Clock::duration::zero()) {
                if (sent == keys.size()) break;  // nothing more would be drawn
                Clock::time_point until = due(sent);
                if (wait) until = std::min(until, now + *wait);
                std::this_thread::sleep_until(until);
                continue;
            }
        }
        const Clock::time_point start = Clock::now();
        const float dt = std::chrono::duration<float>(start - last_frame).count();
        last_frame = start;
        const std::string before = app.last_search_query;
        driver.frame(
            [&] {
                trace::enabled = false;
                app.repaint_after.reset();
                app_update(app, driver.appearance());
            },
            std::max(dt, 1e-4f));
        pacer.frame_drawn(start, got, app.repaint_after, current_frame_facts());
        ++f.frames;
        if (app.last_search_query != before) ++f.searches;
        if (sent == keys.size() && settled()) {
            f.last_key_to_hits_ms =
                std::chrono::duration<double, std::milli>(Clock::now() - due(keys.size() - 1))
                    .count();
            break;
        }
    }
    if (!settled()) f.last_key_to_hits_ms = -1;
    f.hits = app.search_hits.size();
    f.same_hits =
        app.search_hits == find_hits(app.rows, app.column_order, app.blank_filter, final_query);
    return f;
}

// The document cut to its first `n` rows.
LoadedDocument first_rows(const LoadedDocument& doc, std::size_t n) {
    LoadedDocument part;
    part.path = doc.path;
    part.header = doc.header;
    part.rows.assign(doc.rows.begin(), doc.rows.begin() + static_cast<std::ptrdiff_t>(n));
    part.encoding = doc.encoding;
    return part;
}

// A query of 20 characters deleted key by key and one of 11 typed, a key every 40 ms.
void typing_burst(test::FrameDriver& driver, App& app, const LoadedDocument& doc, std::size_t n,
                  int runs) {
    const std::string start_query = "https://www.example.";
    const std::string final_query = "/item/00001";  // items 100 to 199, in their page URLs
    apply_loaded_document(app, first_rows(doc, n));
    std::vector<Keystroke> burst(start_query.size(), Keystroke{ImGuiKey_Backspace, ""});
    for (const Keystroke& k : typed_keys(final_query)) burst.push_back(k);
    double load[1] = {-1};
    getloadavg(load, 1);
    std::printf("  %9zu rows (load average %.1f):\n", n, load[0]);
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        // Closed for a few frames (a field left while edited would write its text back),
        // opened as the toolbar opens it, the start query typed and searched.
        app.show_search = false;
        for (int i = 0; i < 3; ++i) timed_frame(driver, app);
        app.show_search = true;
        app.search_query.clear();
        reset_search_state(app);
        timed_frame(driver, app);
        timed_frame(driver, app);
        const TypingFigures ready = type_keys(driver, app, typed_keys(start_query),
                                              std::chrono::milliseconds(0), start_query);
        if (ready.last_key_to_hits_ms < 0) {
            std::printf("    the start query did not reach the field: \"%s\" / \"%s\"\n",
                        app.search_query.c_str(), app.last_search_query.c_str());
            return;
        }
        const TypingFigures f =
            type_keys(driver, app, burst, std::chrono::milliseconds(40), final_query);
        std::printf(
            "    run %d: last key to final hits %8.1f ms  frames %4d  searches %3d  hits %zu "
            "(%s a fresh search's)\n",
            run + 1, f.last_key_to_hits_ms, f.frames, f.searches, f.hits,
            f.same_hits ? "the same as" : "NOT");
        ms.push_back(f.last_key_to_hits_ms);
    }
    std::printf("    median %.1f ms\n", median(ms));
}

void typing_bursts(test::FrameDriver& driver, App& app, const LoadedDocument& doc,
                   const std::vector<std::uint64_t>& sizes, int runs) {
    std::printf(
        "\ntyping in the search window: 20 backspaces, then \"/item/00001\", a key every "
        "40 ms;\nwall-clock time from the last key to the frame that leaves the final hits\n");
    for (std::uint64_t n : sizes) typing_burst(driver, app, doc, n, runs);
}

int usage() {
    std::fprintf(stderr,
                 "usage: frame_bench [--frames N] [--warmup N] [--max-rows N] [--typing-runs N] "
                 "[--typing-only]\n");
    return 2;
}

}  // namespace
}  // namespace mireldon

int main(int argc, char** argv) {
    using namespace mireldon;
    int frames = 50;
    int warmup = 10;
    std::uint64_t max_rows = 1000000;
    int typing_runs = 3;
    bool typing_only = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
            if (frames < 1) return usage();
        } else if (arg == "--warmup" && i + 1 < argc) {
            warmup = std::atoi(argv[++i]);
            if (warmup < 0) return usage();
        } else if (arg == "--max-rows" && i + 1 < argc) {
            max_rows = std::strtoull(argv[++i], nullptr, 10);
            if (max_rows < 1) return usage();
        } else if (arg == "--typing-runs" && i + 1 < argc) {
            typing_runs = std::atoi(argv[++i]);
            if (typing_runs < 1) return usage();
        } else if (arg == "--typing-only") {
            typing_only = true;
        } else {
            return usage();
        }
    }
    std::vector<std::uint64_t> sizes;
    for (std::uint64_t n : {10000ull, 100000ull, 1000000ull})
        if (n < max_rows) sizes.push_back(n);
    sizes.push_back(max_rows);
    std::vector<std::uint64_t> typing_sizes;
    if (max_rows > 100000) typing_sizes.push_back(100000);
    typing_sizes.push_back(max_rows);

    std::filesystem::path path = cached_product_list(max_rows, FileEncoding::Utf8);
    auto start = std::chrono::steady_clock::now();
    std::optional<LoadedDocument> loaded = load_or_report(path);
    if (!loaded) return 1;
    const LoadedDocument& doc = *loaded;
    if (doc.rows.size() < max_rows) {
        std::printf("the file holds only %zu rows\n", doc.rows.size());
        return 1;
    }
    const std::size_t filter_col = filter_column(doc.header);

    test::FrameDriver driver;
    App app = create_app({"mireldon"}, std::nullopt);
    std::printf("frame_bench: %s loaded in %.1f s\n", path.filename().c_str(),
                seconds_since(start));
    if (typing_only) {
        typing_bursts(driver, app, doc, typing_sizes, typing_runs);
        std::fflush(stdout);
        std::_Exit(0);
    }
    std::printf(
        "processor time of one frame (CLOCK_THREAD_CPUTIME_ID), window %.0f x %.0f;\n"
        "median and p90 of %d frames after %d warm-up frames; \"first\" is the frame\n"
        "right after the table or the filter changed\n",
        driver.size().x, driver.size().y, frames, warmup);
    std::printf("blank filter on column %zu \"%s\"\n", filter_col, doc.header[filter_col].c_str());
    std::printf(
        "targets: median under %.0f ms without the filter, under %.0f ms with it, at most "
        "%.1f ms more than with %llu rows\n\n",
        target_plain_ms, target_filter_ms, target_growth_ms,
        static_cast<unsigned long long>(sizes.front()));
    std::printf("  %9s  %-6s %9s %9s %9s %9s %9s %9s\n", "rows", "filter", "shown", "first",
                "median", "p90", "max", "vertices");

    std::optional<FrameFigures> smallest[2];
    FrameFigures largest[2];
    for (std::uint64_t n : sizes) {
        apply_loaded_document(app, first_rows(doc, n));
        for (int on = 0; on < 2; ++on) {
            app.blank_filter = on ? std::optional<std::size_t>(filter_col) : std::nullopt;
            note_table_change(app);
            std::size_t shown = on ? shown_row_indices(app.rows, app.blank_filter).size() : n;
            FrameFigures f = measure_frames(driver, app, warmup, frames);
            std::printf("  %9llu  %-6s %9zu %6.2f ms %6.2f ms %6.2f ms %6.2f ms %9d\n",
                        static_cast<unsigned long long>(n), on ? "on" : "off", shown, f.first_ms,
                        f.median_ms, f.p90_ms, f.max_ms, f.vertices);
            if (!smallest[on]) smallest[on] = f;
            largest[on] = f;
        }
    }
    if (sizes.size() > 1) {
        std::printf(
            "\n  %llu rows against %llu, median: %+.2f ms without the filter, %+.2f ms "
            "with it\n",
            static_cast<unsigned long long>(sizes.back()),
            static_cast<unsigned long long>(sizes.front()),
            largest[0].median_ms - smallest[0]->median_ms,
            largest[1].median_ms - smallest[1]->median_ms);
    }
    const double filtered = largest[1].median_ms / largest[0].median_ms;
    std::printf("  %llu rows, median with the filter: %.2f x without it (target at most %.1f x)\n",
                static_cast<unsigned long long>(sizes.back()), filtered, target_filter_ratio);
    report_status_filter_count(driver, app, filter_col, frames);
    wide_tables(driver, app, warmup, frames);
    typing_bursts(driver, app, doc, typing_sizes, typing_runs);
    std::fflush(stdout);
    std::_Exit(0);  // freeing a million rows proves nothing here
}
