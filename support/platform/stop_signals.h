// Stop requests to a long-running program (SIGINT, SIGTERM), taken synchronously: the program
// blocks them before it starts any thread (threads inherit the mask, so none of them is
// interrupted) and then waits for one where it is ready to shut down in order.
#pragma once

namespace platform {

// Blocks SIGINT and SIGTERM in the calling thread; false (LastError set) on failure.
bool BlockStopSignals();
// Waits until SIGINT or SIGTERM is pending (both must be blocked) and takes it; returns the
// signal number, or 0 after timeoutMs (a negative timeout waits for ever).
int WaitStopSignal(int timeoutMs);
// Undoes BlockStopSignals in the calling thread.
void UnblockStopSignals();

}  // namespace platform
