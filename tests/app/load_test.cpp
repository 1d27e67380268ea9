// The count of running load threads, which the tests wait on before each test ends.
#include "app/load.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/app.h"
#include "support/temp_dir.h"

namespace mireldon {
namespace {

// Abandoned loads count until their threads end, like the one still received.
TEST(LoadThreads, EveryLoadCountsUntilItsThreadEnds) {
    test::TempDir dir;
    auto first = dir.write("first.csv", "h\n1\n");
    auto second = dir.write("second.csv", "h\n2\n");
    ASSERT_TRUE(wait_for_load_threads(std::chrono::seconds(60)));
    std::optional<LoadHold> hold(std::in_place);
    App app;
    start_load(app, first);
    start_load(app, second);  // abandons the first
    app.loading.reset();      // and this one too
    // Held, neither thread can have ended.
    EXPECT_FALSE(wait_for_load_threads(std::chrono::milliseconds(20)));
    hold.reset();
    EXPECT_TRUE(wait_for_load_threads(std::chrono::seconds(60)));
}

}  // namespace
}  // namespace mireldon
