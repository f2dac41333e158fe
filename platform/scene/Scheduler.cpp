#include "platform/scene/Scheduler.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace sc {

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wakeTime = p.scheduler->now() + static_cast<double>(seconds);
    p.wakeFrame = p.scheduler->frame() + 1;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wakeTime = 0;
    p.wakeFrame = p.scheduler->frame() + 1;
}

Scheduler::~Scheduler() {
    for (auto& r : routines_)
        if (r.h) r.h.destroy();
}

void Scheduler::Schedule(Component& c, std::string_view name, float delay, float interval) {
    if (c.destroyed()) return;  // it would be called after it is freed
    // Checked here rather than when due, so that the line names the caller's mistake at the
    // moment it is made, seconds before the call would have been skipped.
    const MethodInfo* m = c.type().FindMethod(name);
    if (!m || !m->params.empty()) {
        log_.Warning(std::string(interval < 0 ? "ScheduleCall" : "ScheduleCallRepeating") + ": " + c.typeName() +
                     " on '" + c.gameObject().path() + "' " +
                     (m ? "method '" + std::string(name) + "' takes arguments"
                        : "has no method '" + std::string(name) + "' in its method table") +
                     "; not scheduled");
        return;
    }
    calls_.push_back({&c, std::string(name), now_ + std::max(0.0f, delay), interval, nextSeq_++, frame_, false});
}

void Scheduler::Cancel(const Component& c, std::string_view name) {
    for (auto& e : calls_)
        if (e.target == &c && e.name == name) e.cancelled = true;
}

void Scheduler::CancelAll(const Component& c) {
    for (auto& e : calls_)
        if (e.target == &c) e.cancelled = true;
}

bool Scheduler::IsScheduled(const Component& c, std::string_view name) const {
    for (auto& e : calls_)
        if (e.target == &c && !e.cancelled && e.name == name) return true;
    return false;
}

size_t Scheduler::pendingCalls() const {
    return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(),
                                             [](const Call& e) { return !e.cancelled; }));
}

void Scheduler::Start(Component& c, Routine r) {
    Routine::Handle h = r.Release();
    h.promise().scheduler = this;
    h.promise().wakeFrame = 0;
    routines_.push_back({&c, h, nextSeq_++, false});
    Resume(routines_.size() - 1);
}

void Scheduler::StopAll(const Component& c) {
    for (auto& r : routines_) {
        if (r.owner != &c || !r.h) continue;
        r.owner = nullptr;
        // A routine on the resume stack is still executing: destroy it once it suspends.
        if (std::find(resuming_.begin(), resuming_.end(), r.h) != resuming_.end()) {
            r.stopped = true;
            continue;
        }
        r.h.destroy();
        r.h = {};
    }
}

size_t Scheduler::runningRoutines() const {
    return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                             [](const Running& r) { return r.h && r.owner; }));
}

void Scheduler::Resume(size_t index) {
    Routine::Handle h = routines_[index].h;
    resuming_.push_back(h);
    h.resume();
    resuming_.pop_back();
    // The vector may have grown during the resume: find the entry again by handle.
    for (auto& r : routines_) {
        if (r.h != h) continue;
        if (r.stopped || h.done()) {
            h.destroy();
            r.h = {};
        }
        break;
    }
}

void Scheduler::Run() {
    if (running_) return;
    running_ = true;
    const uint64_t limit = nextSeq_;

    std::vector<size_t> due;
    for (size_t i = 0; i < calls_.size(); ++i) {
        const Call& e = calls_[i];
        // A call never runs in the frame that scheduled it, even with no delay.
        if (!e.cancelled && e.seq < limit && e.frame < frame_ && e.due <= now_) due.push_back(i);
    }
    std::sort(due.begin(), due.end(), [this](size_t a, size_t b) {
        const Call &x = calls_[a], &y = calls_[b];
        return x.due != y.due ? x.due < y.due : x.seq < y.seq;
    });
    for (size_t i : due) {
        if (calls_[i].cancelled) continue;  // cancelled by an earlier call of this pass
        Component* target = calls_[i].target;
        std::string name = calls_[i].name;
        if (calls_[i].interval >= 0) {
            // At most once per pass; a repeating call catches up over later frames.
            calls_[i].due += std::max(calls_[i].interval, 1e-6f);
        } else {
            calls_[i].cancelled = true;
        }
        if (target->destroyed()) continue;
        target->CallMethod(name);
    }
    std::erase_if(calls_, [](const Call& e) { return e.cancelled; });

    const size_t count = routines_.size();
    for (size_t i = 0; i < count; ++i) {
        Running& r = routines_[i];
        if (!r.h || !r.owner || r.seq >= limit) continue;
        if (r.owner->destroyed()) continue;  // stopped with its object at the end of the frame
        auto& p = r.h.promise();
        if (frame_ < p.wakeFrame || now_ < p.wakeTime) continue;
        Resume(i);
    }
    std::erase_if(routines_, [](const Running& r) { return !r.h; });
    running_ = false;
}

}  // namespace sc
