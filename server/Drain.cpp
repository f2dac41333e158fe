/*
 * Parks the calling thread until a stop signal; after SIGTERM it starts the drain and polls the
 * room count until none remain, time runs out or another signal comes.
 */
#include "server/Drain.h"

#include <time.h>

#include <chrono>
#include <cstdio>

#include "platform/core/Log.h"

namespace sc {

void WaitForStop(const sigset_t& signals, double deadline, const DrainHooks& hooks, Log& log) {
    int signal = 0;
    sigwait(&signals, &signal);
    if (signal != SIGTERM) return;
    hooks.begin();
    if (deadline > 0)
        log.Info("draining: no new rooms; the rooms held play on for at most " + std::to_string(deadline) + " s");
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<double>(deadline);
    for (;;) {
        const long left = hooks.roomsLeft();
        // Only an exact 0 counts as drained, so a negative count keeps the loop waiting.
        if (left == 0) {
            log.Info("drained: every room has ended");
            return;
        }
        if (Clock::now() >= until) {
            if (left > 0) log.Info("drain deadline: closing " + std::to_string(left) + " rooms");
            return;
        }
        // The 100 ms pause is itself the signal wait, so a second signal cuts it short.
        const timespec wait{0, 100 * 1000 * 1000};
        if (sigtimedwait(&signals, nullptr, &wait) > 0) {
            log.Info("stop signal during the drain: stopping now");
            return;
        }
    }
}

}  // namespace sc
