#pragma once
// The entry point of every benchmark program (bench_main.cpp). The cases
// run with TMPDIR on a scratch folder of the run's own, removed at the end,
// so a run leaves nothing in the temporary folder: what a case or a peer it
// starts puts there goes with it. Where the session names no runtime
// folder, one inside the scratch folder stands in (Qt would make one in the
// temporary folder).

#include <functional>

namespace bench_support {

// Work for the main thread once the last case has run, before the process
// tears down its statics and libraries: a case ends here what it made for
// the whole run and left running (the program's forms, whose threads, such
// as the console's clock, would otherwise still tick into that teardown).
// The latest registered runs first.
void atEnd(std::function<void()> work);

}  // namespace bench_support
