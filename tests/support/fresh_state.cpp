/*
 * Resets the fake platform and the trace globals, which one test would otherwise leave behind for
 * the next.
 */
#include "support/fresh_state.h"

#include "support/fake_platform.h"
#include "ui/trace.h"

namespace mireldon::test {

void start_fresh() {
    fake::reset();
    trace::enabled = false;
    trace::frame.clear();
}

}  // namespace mireldon::test
