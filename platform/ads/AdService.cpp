/*
 * Carries advert events from a concrete service to the game, one frame step at a time. An
 * implementation calls Post, which only queues; BeginFrame first lets Advance post what is due,
 * then hands the whole batch to subscribers and after them to scene components. Because nothing is
 * delivered inside Post, a caller can store a request id before the event that answers it arrives.
 */
#include "platform/ads/AdService.h"

#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"

namespace sc {

const char* ToString(AdFormat format) { return format == AdFormat::Rewarded ? "rewarded" : "app-open"; }

const char* ToString(AdEventType type) {
    switch (type) {
        case AdEventType::Loaded: return "loaded";
        case AdEventType::LoadFailed: return "load failed";
        case AdEventType::Opened: return "opened";
        case AdEventType::Paid: return "paid";
        case AdEventType::ShowFailed: return "show failed";
        case AdEventType::Closed: return "closed";
    }
    return "?";
}

AdService::AdService(Runtime& runtime)
    : runtime_(runtime),
      account_(runtime.config().GetString("ads.account")),
      rewardedPlacement_(runtime.config().GetString("ads.rewardedPlacement")),
      appOpenPlacement_(runtime.config().GetString("ads.appOpenPlacement")) {}

AdService::~AdService() = default;

AdService* AdService::Find(Runtime& runtime) { return runtime.GetService<AdService>(); }

const std::string& AdService::placement(AdFormat format) const {
    return format == AdFormat::Rewarded ? rewardedPlacement_ : appOpenPlacement_;
}

int AdService::Subscribe(std::function<void(const AdEvent&)> listener) {
    listeners_.push_back({nextListener_, std::move(listener)});
    // The listener is stored under the current number, then the number moves on: ids run 1, 2, 3
    // and are not reused after Unsubscribe.
    return nextListener_++;
}

void AdService::Unsubscribe(int id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void AdService::Post(AdEvent event) {
    if (event.placement.empty()) event.placement = placement(event.format);
    queue_.push_back(std::move(event));
}

void AdService::BeginFrame() {
    // Has to come before the empty test, so that events posted by Advance go out in this same
    // frame.
    Advance(runtime_.time().realtimeSinceStartup());
    if (queue_.empty()) return;
    // Events posted by the handlers (a reload after a failure) wait for the next frame.
    std::vector<AdEvent> events;
    events.swap(queue_);
    for (const AdEvent& e : events) {
        runtime_.log().Info(std::string("ads: ") + ToString(e.format) + " " + ToString(e.type) +
                            (e.error.empty() ? "" : " (" + e.error + ")"));
        // The 257th record drops the oldest 128 and leaves 129, so the front is erased once in a
        // while and not for each event.
        delivered_.push_back(e);
        // A record for tests and debugging, not a history: keep the recent ones.
        if (delivered_.size() > 256) delivered_.erase(delivered_.begin(), delivered_.begin() + 128);
        // Handlers may subscribe or unsubscribe while they run, which would invalidate a loop over
        // listeners_ itself. With the copy, a listener removed during an event still receives that
        // event, and a new one starts with the next.
        const std::vector<Listener> listeners = listeners_;
        for (const Listener& l : listeners) l.fn(e);
        for (AdCallbacks* cb : runtime_.scene().FindObjectsOfType<AdCallbacks>()) {
            auto* c = dynamic_cast<Component*>(cb);
            // Tested just before each call, so a component that an earlier handler switched off is
            // passed over.
            if (c && c->isActiveAndEnabled()) cb->OnAdEvent(e);
        }
    }
}

}  // namespace sc
