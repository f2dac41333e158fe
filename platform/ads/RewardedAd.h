#pragma once
// The ready-made rewarded-advert component: scene data binds a control to its Show and
// its events to the game's actions (a payout to the reward, a failure to the error line).
//
//   yes.onClick.AddCall(adObject, "RewardedAd", "Show");
//   ad.onPaid.AddCall(controller, "AdsController", "EarnReward");
//   ad.onShowFailed.AddCall(controller, "AdsController", "ShowRewardedAdFail");
#include <cstdint>

#include "platform/ads/AdService.h"
#include "platform/scene/Component.h"
#include "platform/ui/UiEvent.h"

namespace sc {

class RewardedAd : public Component, public AdCallbacks {
    SC_COMPONENT(RewardedAd)
public:
    /// A rewarded advert became ready (whoever asked for it).
    UiEvent onLoaded;
    /// This component's advert opened, paid, could not be shown, closed. onPaid gets the
    /// reward amount (an int).
    UiEvent onOpened;
    UiEvent onPaid;
    UiEvent onShowFailed;
    UiEvent onClosed;
    /// Load an advert when the component starts, so that the first Show finds one ready.
    bool loadOnStart = false;

    void Start() override;
    void Load();
    /// Shows a rewarded advert; its outcome arrives at a later frame. Without an ad
    /// service the failure is reported after this frame's Update.
    void Show();
    bool IsReady() const;
    uint64_t pendingRequest() const { return request_; }

    void OnAdEvent(const AdEvent& event) override;

    static void Reflect(TypeBuilder<RewardedAd>& t) {
        t.field("loadOnStart", &RewardedAd::loadOnStart)
            .method("Load", &RewardedAd::Load).method("Show", &RewardedAd::Show)
            .method("ReportNoService", &RewardedAd::ReportNoService);
    }

private:
    void ReportNoService();
    uint64_t request_ = 0;
};

}  // namespace sc
