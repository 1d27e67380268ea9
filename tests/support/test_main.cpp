// The UI test binaries' main: GoogleTest with a fresh fake platform and trace before every
// test, so that no test sees the boxes, answers or drawn items of the one before.
#include <gtest/gtest.h>

#include "support/fresh_state.h"

namespace {

struct FreshStart : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { mireldon::test::start_fresh(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
    return RUN_ALL_TESTS();
}
