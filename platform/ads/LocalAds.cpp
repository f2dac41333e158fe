/*
 * Simulates adverts with two independent slots, rewarded and app-open, each going from Empty
 * through Loading, Ready and Showing back to Empty. Load and Show start the timed stages, and
 * Advance finishes those whose due time has come. Outcomes are queued with Post, so callers learn
 * of them at a later delivery. Both slots draw failures from one seeded generator, so the order of
 * calls decides which of them fail.
 */
#include "platform/ads/LocalAds.h"

#include <algorithm>
#include <cmath>

#include "platform/app/Runtime.h"
#include "platform/core/Config.h"

namespace sc {

LocalAdSettings LocalAdSettings::FromConfig(const Config& config, Log& log) {
    LocalAdSettings s;
    s.loadSeconds = config.GetFloat("ads.local.loadSeconds", s.loadSeconds, {0, 600}, log);
    s.playSeconds = config.GetFloat("ads.local.playSeconds", s.playSeconds, {0, 600}, log);
    s.failureRate = config.GetFloat("ads.local.failureRate", s.failureRate, {0, 1}, log);
    s.seed = static_cast<uint64_t>(config.GetInt("ads.local.seed", static_cast<int>(s.seed), Range::AtLeast(0), log));
    s.autoReload = config.GetBool("ads.local.autoReload", s.autoReload);
    s.reward.type = config.GetString("ads.local.rewardType", s.reward.type);
    s.reward.amount = config.GetInt("ads.local.rewardAmount", s.reward.amount, {0, 100000}, log);
    return s;
}

LocalAds::LocalAds(Runtime& runtime) : LocalAds(runtime, LocalAdSettings::FromConfig(runtime.config(), runtime.log())) {}

// The seed is read from settings_, not from the parameter, which has been moved from by then. This
// relies on settings_ being declared before random_.
LocalAds::LocalAds(Runtime& runtime, LocalAdSettings settings)
    : AdService(runtime), settings_(std::move(settings)), random_(settings_.seed) {
    runtime.log().Info("ads: house adverts, account '" + account() + "', placements '" +
                       placement(AdFormat::Rewarded) + "' and '" + placement(AdFormat::AppOpen) + "'");
}

AdService& LocalAds::Install(Runtime& runtime) {
    if (auto* s = AdService::Find(runtime)) return *s;
    return runtime.AddService<LocalAds>(runtime);
}

double LocalAds::Now() const { return runtime().time().realtimeSinceStartup(); }

// A rate of 0 draws nothing and leaves the sequence where it was. At 0.25, a draw of 0.2 fails and
// one of 0.25 does not.
bool LocalAds::Fails() { return settings_.failureRate > 0 && random_.value() < settings_.failureRate; }

bool LocalAds::showing() const { return rewarded_.state == State::Showing || appOpen_.state == State::Showing; }

void LocalAds::Load(Slot& slot) {
    if (slot.state != State::Empty) return;
    slot.state = State::Loading;
    slot.due = Now() + settings_.loadSeconds;
    // The outcome is drawn when the load starts, but reported only when it falls due.
    slot.fails = Fails();
}

uint64_t LocalAds::Show(Slot& slot) {
    // Taken before any check, so that a refused show also has an id its ShowFailed event can
    // carry.
    uint64_t request = NextRequest();
    AdEvent e;
    e.format = slot.format;
    e.request = request;
    if (slot.state != State::Ready) {
        e.type = AdEventType::ShowFailed;
        e.error = slot.state == State::Showing ? "an advert is already showing" : "no advert loaded";
        Post(std::move(e));
        return request;
    }
    if (Fails()) {
        e.type = AdEventType::ShowFailed;
        e.error = "the advert could not be played";
        Post(std::move(e));
        // Load ignores a slot that is not Empty, so the state must be reset before reloading.
        slot.state = State::Empty;
        if (settings_.autoReload) Load(slot);
        return request;
    }
    slot.state = State::Showing;
    slot.request = request;
    slot.due = Now() + settings_.playSeconds;
    e.type = AdEventType::Opened;
    Post(std::move(e));
    return request;
}

void LocalAds::Step(Slot& slot, double now) {
    // The small tolerance absorbs rounding in the sum that made due. Empty and Ready slots may
    // pass this test, but match neither branch below.
    if (now + 1e-9 < slot.due) return;
    AdEvent e;
    e.format = slot.format;
    if (slot.state == State::Loading) {
        slot.state = slot.fails ? State::Empty : State::Ready;
        e.type = slot.fails ? AdEventType::LoadFailed : AdEventType::Loaded;
        if (slot.fails) e.error = "no advert to fill the placement";
        Post(std::move(e));
    } else if (slot.state == State::Showing) {
        e.request = slot.request;
        if (slot.format == AdFormat::Rewarded) {
            // Copied before e is moved into the queue; Paid goes ahead of Closed, with the same
            // request id.
            AdEvent paid = e;
            paid.type = AdEventType::Paid;
            paid.reward = settings_.reward;
            Post(std::move(paid));
        }
        e.type = AdEventType::Closed;
        Post(std::move(e));
        slot.state = State::Empty;
        // With the default times, an advert opened at 10 s closes at the first delivery from 15 s,
        // and the next is ready about a second later.
        if (settings_.autoReload) Load(slot);
    }
}

void LocalAds::Advance(double realTime) {
    Step(rewarded_, realTime);
    Step(appOpen_, realTime);
}

}  // namespace sc
