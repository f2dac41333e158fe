#pragma once
// The scene's advert scheduling: app-open adverts whenever the application comes back,
// and rewarded adverts that pay 10 G or 100 M out of an allowance of five which refills
// five hours after it runs out. Only the menu's controller (IsMenu) runs the allowance.
// The wait is a deadline on the device's calendar clock, not a count of frame times (which
// drifts with the frame rate); it is saved as seconds left with the date every 5 s, and the
// next start takes off the time the application was closed, so the wait goes on while
// nobody plays. The allowance is topped up only when a wait has run out (and on a fresh
// store): a menu entered with adverts in reserve keeps what is left.
//
// The offer popup's accept button shows a rewarded advert (sc::RewardedAd on this
// object); its payout must reach EarnReward and its failure ShowRewardedAdFail.
#include <chrono>
#include <string>

#include "platform/input/Application.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"

namespace sc {
class Animator;
class Text;
}  // namespace sc

namespace game {

class ManagerMenu;

class AdsController : public sc::Component, public sc::AppCallbacks {
    SC_COMPONENT(AdsController)
public:
    static constexpr int kAllowance = 5;
    static constexpr float kRefillWait = 18000;  // seconds
    static constexpr int kGoldReward = 10;
    static constexpr int kMoneyReward = 100;

    // Configured.
    bool IsMenu = false;
    sc::Handle<sc::Animator> AdWarning;  // the offer popup: "Open", "Close"
    sc::Handle<sc::Text> AdWarningText;
    sc::Handle<sc::GameObject> AdYesButton;
    /// The menu whose balances the rewards change; none in the mission.
    sc::Handle<ManagerMenu> menu;

    // State.
    bool goldEarn10 = false;
    bool moneyearn100 = false;
    /// Seconds left of the wait, as of the latest frame (the deadline decides).
    float adtimer = 0;
    bool adavailable = false;

    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;

    void LoadGoldAd();
    void LoadMoneyAd();
    void AdWarningOn();
    void AdWarningOff();
    void EarnReward();
    void ShowRewardedAdFail();

    /// "HH:MM:SS" of a number of seconds (negative reads as zero).
    static std::string FormatWait(float seconds);

    static void Reflect(sc::TypeBuilder<AdsController>& t);

private:
    void LoadAds();
    void Save();
    void ShowWait();
    void Offer(bool gold);
    void SetText(const std::string& text);
    std::chrono::system_clock::time_point Now();
    void StartWait(float seconds);

    std::chrono::system_clock::time_point deadline_{};
    bool freshStore_ = false;  // no date was ever saved: the first allowance is given whole
};

/// A panel switcher: hides one panel and shows another.
class UIChange : public sc::Component {
    SC_COMPONENT(UIChange)
public:
    sc::Handle<sc::GameObject> OldUI;
    sc::Handle<sc::GameObject> NewUI;

    void UIchange();
    static void Reflect(sc::TypeBuilder<UIChange>& t) { t.method("UIchange", &UIChange::UIchange); }
};

}  // namespace game
