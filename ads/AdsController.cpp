/*
 * Keeps the menu's allowance of rewarded adverts and shows an app-open advert when focus returns.
 * Start restores the saved state, Update ends a wait and refills the stored count, and Save
 * records what the next Start needs. An offer sets one of two flags; EarnReward pays by that flag
 * and takes one from the count, and the last one taken starts a new wait.
 */
#include "ads/AdsController.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "ads/StoredDate.h"
#include "frontend/ManagerMenu.h"
#include "frontend/StoredKeys.h"
#include "platform/ads/AdService.h"
#include "platform/anim/Animator.h"
#include "platform/app/Runtime.h"
#include "platform/app/WallClock.h"
#include "platform/ui/Graphic.h"

namespace game {

void AdsController::Start() {
    // Scheduled ahead of the IsMenu check, so adverts are loaded in scenes without the menu too.
    ScheduleCall("LoadAds", 5);
    if (!IsMenu) return;
    ScheduleCallRepeating("Save", 0, 5);
    ScheduleCallRepeating("ShowWait", 0, 1);
    sc::Prefs& prefs = runtime().prefs();
    const auto now = Now();
    // The date has to be read before a Save replaces it, or the time spent closed would come out
    // as about zero.
    const std::string stored = Get(prefs, keys::StoredDate);
    freshStore_ = stored.empty();
    auto then = stored.empty() ? std::optional(now) : storeddate::Parse(stored);
    if (!then) {
        // Only the save step writes this key; anything else is a damaged store. The wait
        // carries on from what was saved, as if no time had passed.
        runtime().log().Warning("AdsController: stored \"StoredDate\" \"" + stored +
                                "\" is not a date; the saved wait is kept as it is");
        then = now;
    }
    const float elapsed = std::chrono::duration<float>(now - *then).count();
    if (Get(prefs, keys::AdAvailable) >= 1 || freshStore_)
        adavailable = true;
    else if (!adavailable)
        StartWait(Get(prefs, keys::adTimer) - elapsed);
}

std::chrono::system_clock::time_point AdsController::Now() { return sc::WallClock::Of(runtime()).Now(); }

void AdsController::StartWait(float seconds) {
    adavailable = false;
    adtimer = seconds;
    deadline_ = Now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::duration<double>(seconds));
}

void AdsController::LoadAds() {
    if (sc::AdService* ads = sc::AdService::Find(runtime())) {
        ads->LoadRewarded();
        ads->LoadAppOpen();
    }
}

void AdsController::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) return;
    if (sc::AdService* ads = sc::AdService::Find(runtime())) ads->ShowAppOpen();
}

void AdsController::Update() {
    if (!IsMenu) return;
    // The exchange clears the flag, so the first allowance is written once; Start has already set
    // adavailable for this case.
    if (std::exchange(freshStore_, false)) {
        Set(runtime().prefs(), keys::AdAvailable, kAllowance);
        return;
    }
    if (adavailable) return;
    adtimer = std::chrono::duration<float>(deadline_ - Now()).count();
    if (adtimer <= 0) {
        adavailable = true;
        adtimer = kRefillWait;
        Set(runtime().prefs(), keys::AdAvailable, kAllowance);
    }
}

void AdsController::Save() {
    sc::Prefs& prefs = runtime().prefs();
    const auto now = Now();
    Set(prefs, keys::StoredDate, storeddate::Format(now));
    // Measured from the same now as the date, because Start subtracts the time since that date:
    // 3600 saved at 10:00 leaves 2400 at 10:20.
    if (!adavailable) Set(prefs, keys::adTimer, std::chrono::duration<float>(deadline_ - now).count());
}

std::string AdsController::FormatWait(float seconds) {
    const long total = seconds > 0 ? long(seconds) : 0;
    char text[32];
    // 3725.9 s is cut to 3725 and reads 01:02:05: 3725 / 3600 is 1, 62 % 60 is 2, 3725 % 60 is 5.
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

void AdsController::ShowWait() {
    // Writes only during a wait, so an offer's text is not replaced every second while adverts
    // remain.
    if (!adavailable) SetText("Come back in " + FormatWait(adtimer) + " for more ads");
}

void AdsController::SetText(const std::string& text) {
    if (sc::Text* t = AdWarningText.get()) t->text = text;
}

void AdsController::Offer(bool gold) {
    sc::GameObject* yes = AdYesButton.get();
    // The stored count decides, not adavailable, which Start and Update leave alone where IsMenu
    // is false.
    if (Get(runtime().prefs(), keys::AdAvailable) <= 0) {
        if (yes) yes->SetActive(false);
        return;
    }
    if (yes) yes->SetActive(true);
    goldEarn10 = gold;
    moneyearn100 = !gold;
    SetText(gold ? "Watch Ad for 10 G" : "Watch Ad for 100 M");
}

void AdsController::LoadGoldAd() { Offer(true); }
void AdsController::LoadMoneyAd() { Offer(false); }

void AdsController::AdWarningOn() {
    if (sc::Animator* a = AdWarning.get()) a->Play("Open");
}
void AdsController::AdWarningOff() {
    if (sc::Animator* a = AdWarning.get()) a->Play("Close");
}

void AdsController::EarnReward() {
    // Without a pending offer nothing is paid or spent; the flags are cleared at the end, so a
    // repeated call for one offer pays once.
    if (!goldEarn10 && !moneyearn100) return;
    if (ManagerMenu* m = menu.get()) {
        m->Earn(goldEarn10 ? 0 : kMoneyReward, goldEarn10 ? kGoldReward : 0);
    }
    sc::Prefs& prefs = runtime().prefs();
    const int left = Add(prefs, keys::AdAvailable, -1);
    // From 5, the fifth reward leaves 0 and begins the 18000 s wait.
    if (left <= 0) StartWait(kRefillWait);
    goldEarn10 = moneyearn100 = false;
}

void AdsController::ShowRewardedAdFail() {
    if (ManagerMenu* m = menu.get()) m->ShowError("Ad Unavailable, try again");
}

void AdsController::Reflect(sc::TypeBuilder<AdsController>& t) {
    t.field("IsMenu", &AdsController::IsMenu)
        .field("adtimer", &AdsController::adtimer, sc::Range{0, 86400})
        .field("adavailable", &AdsController::adavailable)
        .field("goldEarn10", &AdsController::goldEarn10)
        .field("moneyearn100", &AdsController::moneyearn100)
        .method("LoadAds", &AdsController::LoadAds)
        .method("Save", &AdsController::Save)
        .method("ShowWait", &AdsController::ShowWait)
        .method("LoadGoldAd", &AdsController::LoadGoldAd)
        .method("LoadMoneyAd", &AdsController::LoadMoneyAd)
        .method("AdWarningOn", &AdsController::AdWarningOn)
        .method("AdWarningOff", &AdsController::AdWarningOff)
        .method("EarnReward", &AdsController::EarnReward)
        .method("ShowRewardedAdFail", &AdsController::ShowRewardedAdFail);
}

void UIChange::UIchange() {
    if (sc::GameObject* o = OldUI.get()) o->SetActive(false);
    // A panel with this name is left as it is, though the old panel is still hidden.
    if (sc::GameObject* n = NewUI.get())
        if (n->name != "RewardedAdToCancel") n->SetActive(true);
}

}  // namespace game
