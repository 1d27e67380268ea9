// What the tests share across the program's globals, put back as a fresh process has it.
#pragma once

namespace mireldon::test {

// The fake platform as new and the trace off and empty: every test starts from this.
void start_fresh();

}  // namespace mireldon::test
