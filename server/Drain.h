#pragma once
// How strikecell-server stops. SIGINT stops at once. SIGTERM drains: the node takes no new
// room and leaves the directory at once, its rooms play on until they end or the drain
// deadline passes, then it stops (exit 0). A second signal during a drain stops at once.
#include <signal.h>

#include <functional>
#include <string>

namespace sc {

class Log;

struct DrainHooks {
    std::function<void()> begin;  ///< asks every worker to drain
    /// Rooms still held by the workers, or a negative number while some worker has not
    /// begun its drain yet.
    std::function<long()> roomsLeft;
};

/// Blocks until the process should stop. `signals` (SIGINT and SIGTERM) must already be
/// blocked in every thread. `deadline` is the drain's limit in seconds (0: none, stop at once).
void WaitForStop(const sigset_t& signals, double deadline, const DrainHooks& hooks, Log& log);

}  // namespace sc
