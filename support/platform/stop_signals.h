// Stop requests to a long-running program (SIGINT, SIGTERM), taken synchronously: the program
// blocks them before it starts any thread (threads inherit the mask, so none of them is
// interrupted) and then waits for one where it is ready to shut down in order.
#pragma once

#include <cstddef>

namespace platform {

// Blocks SIGINT and SIGTERM in the calling thread; false (LastErrno set) on failure.
bool BlockStopSignals();
// Waits until SIGINT or SIGTERM is pending (both must be blocked) and takes it; returns the
// signal number, or 0 after timeoutMs (a negative timeout waits for ever).
int WaitStopSignal(int timeoutMs);
// Writes all `size` bytes to descriptor fd, waiting as long as the reader takes, yet returns
// early when SIGINT or SIGTERM arrives (both must be blocked), so a program whose output is not
// read can still be stopped: the signal number then, 0 once everything is written, -1 when fd
// fails (a reader that went away gives -1 rather than SIGPIPE after IgnoreBrokenPipe).
int WriteUnlessStopped(int fd, const void* data, size_t size);
// Makes a write to a pipe without reader fail with EPIPE instead of ending the process.
void IgnoreBrokenPipe();
// Undoes BlockStopSignals in the calling thread.
void UnblockStopSignals();

}  // namespace platform
