#pragma once
// When the web build copies the store's file (on the page's in-memory file system) to the
// browser's lasting storage (IndexedDB): after the store commits, once the first unsaved
// commit is `delaySeconds` old, so that a burst of writes costs one copy and none waits
// longer than that; never two copies at once. Only the timing: the caller makes the copy.
// Closing or hiding the tab copies at once besides (the page's own listener).
#include <cstdint>

namespace strikecell {

class StoreSync {
public:
    /// `commits`: the store's count when it was opened (Prefs::commits()), already saved.
    explicit StoreSync(uint64_t commits, double delaySeconds = 0.25) : saved_(commits), delay_(delaySeconds) {}

    /// Call once a frame with the store's count, the time in seconds and whether a copy is
    /// still under way. True when a copy should start now (the caller starts it).
    bool Due(uint64_t commits, double now, bool copying) {
        if (commits != saved_ && dueAt_ < 0) dueAt_ = now + delay_;
        if (dueAt_ < 0 || now < dueAt_ || copying) return false;
        saved_ = commits;  // later commits, even during this copy, make the next one due
        dueAt_ = -1;
        return true;
    }

private:
    uint64_t saved_;
    double delay_;
    double dueAt_ = -1;
};

}  // namespace strikecell
