// The UI test binaries' main: GoogleTest with a fresh fake platform and trace before every
// test, so that no test sees the boxes, answers or drawn items of the one before, and no
// test ends while a load thread it started still runs.
#include <gtest/gtest.h>

#include <chrono>

#include "app/load.h"
#include "support/fresh_state.h"

namespace {

struct FreshStart : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { mireldon::test::start_fresh(); }
    // An abandoned load runs on after its test; the next test, or the process's exit, must
    // not find it still running. Generous: a busy machine may be slow to read the file.
    void OnTestEnd(const testing::TestInfo&) override {
        constexpr auto limit = std::chrono::seconds(120);
        if (!mireldon::wait_for_load_threads(limit))
            ADD_FAILURE() << "a load thread started by this test still runs after " << limit.count()
                          << " s";
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
    return RUN_ALL_TESTS();
}
