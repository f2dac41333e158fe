#pragma once
// Scheduled calls by name and routines of one scene, run after Update in scaled time.
// Delays count from the start of the frame that schedules; a call runs at the first pass
// of a later frame whose time has reached it, so a delay of 0 means the next frame.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Routine.h"

namespace sc {

class Component;
class Log;

class Scheduler {
public:
    explicit Scheduler(Log& log) : log_(log) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Advances the clock, at the start of each frame. `now` is scaled game time, `frame`
    /// the frame count.
    void SetClock(double now, uint64_t frame) { now_ = now; frame_ = frame; }
    double now() const { return now_; }
    uint64_t frame() const { return frame_; }

    void Schedule(Component& c, std::string_view name, float delay, float interval);
    void Cancel(const Component& c, std::string_view name);
    void CancelAll(const Component& c);
    bool IsScheduled(const Component& c, std::string_view name) const;
    size_t pendingCalls() const;

    void Start(Component& c, Routine r);
    void StopAll(const Component& c);
    size_t runningRoutines() const;

    /// Runs due calls in (due time, order scheduled) order, then resumes due routines.
    void Run();
    /// Forgets everything of a component that is going away.
    void Forget(const Component& c) { CancelAll(c); StopAll(c); }

private:
    struct Call {
        Component* target;
        std::string name;
        double due;
        float interval;  // < 0: once
        uint64_t seq;
        uint64_t frame;  // the frame that scheduled it
        bool cancelled;
    };
    struct Running {
        Component* owner;
        Routine::Handle h;
        uint64_t seq;
        bool stopped;  // stopped while executing; destroyed when it next suspends
    };
    void Resume(size_t index);

    Log& log_;
    double now_ = 0;
    uint64_t frame_ = 0;
    uint64_t nextSeq_ = 1;
    std::vector<Call> calls_;
    std::vector<Running> routines_;
    bool running_ = false;
    std::vector<Routine::Handle> resuming_;  // routines executing now, innermost last
};

}  // namespace sc
