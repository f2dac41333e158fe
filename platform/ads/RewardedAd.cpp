/*
 * Ties one scene component to the adverts it has shown itself. Show keeps the request id from the
 * service in request_, and OnAdEvent passes on only show events that carry this id, until
 * ShowFailed or Closed clears it. Loaded events are passed on whoever asked for the load.
 */
#include "platform/ads/RewardedAd.h"

#include "platform/app/Runtime.h"

namespace sc {

void RewardedAd::Start() {
    if (loadOnStart) Load();
}

void RewardedAd::Load() {
    if (auto* ads = AdService::Find(runtime()))
        ads->LoadRewarded();
    else
        runtime().log().Warning("RewardedAd: no ad service on this device; nothing to load");
}

bool RewardedAd::IsReady() const {
    auto* ads = AdService::Find(runtime());
    return ads && ads->IsRewardedReady();
}

void RewardedAd::Show() {
    if (request_ != 0) {
        // A second tap while the first advert is showing must not orphan its payout.
        runtime().log().Info("RewardedAd: an advert is already showing; tap ignored");
        return;
    }
    if (auto* ads = AdService::Find(runtime())) {
        // The service delivers in a later BeginFrame, so request_ is set before the answer can
        // arrive.
        request_ = ads->ShowRewarded();
        return;
    }
    runtime().log().Warning("RewardedAd: no ad service on this device; the show fails");
    ScheduleCall("ReportNoService", 0);
}

// Invokes the event without arguments, unlike a failure reported by the service, which passes its
// error text.
void RewardedAd::ReportNoService() { onShowFailed.Invoke(scene(), {}, "rewarded ad '" + gameObject().path() + "'"); }

void RewardedAd::OnAdEvent(const AdEvent& e) {
    if (e.format != AdFormat::Rewarded) return;
    const std::string owner = "rewarded ad '" + gameObject().path() + "'";
    // Handled before the id test, because load events carry request 0 and would be dropped there.
    if (e.type == AdEventType::Loaded) {
        onLoaded.Invoke(scene(), {}, owner);
        return;
    }
    if (e.request == 0 || e.request != request_) return;
    switch (e.type) {
        case AdEventType::Opened: onOpened.Invoke(scene(), {}, owner); break;
        // request_ is kept here, since the Closed event of the same show is still to come.
        case AdEventType::Paid: onPaid.Invoke(scene(), {e.reward.amount}, owner); break;
        case AdEventType::ShowFailed:
            // Cleared before the event is invoked, so that an action bound to it can call Show
            // again at once.
            request_ = 0;
            onShowFailed.Invoke(scene(), {Value(e.error)}, owner);
            break;
        case AdEventType::Closed:
            request_ = 0;
            onClosed.Invoke(scene(), {}, owner);
            break;
        default: break;
    }
}

}  // namespace sc
