// The advert allowance as the player meets it in the shipped menu: offers, payouts, the
// five-hour wait (which goes on while the application is closed), and app-open adverts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "ads/AdsController.h"
#include "ads/StoredDate.h"
#include "content/Content.h"
#include "frontend/ManagerMenu.h"
#include "frontend/StoredKeys.h"
#include "platform/ads/AdService.h"
#include "platform/app/Runtime.h"
#include "platform/app/WallClock.h"
#include "platform/core/Config.h"
#include "platform/input/Application.h"
#include "platform/net/NetHub.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"

namespace game {
namespace {

using namespace std::chrono_literals;

// Runs the shipped menu scene without a window. A test puts the preferences in place, opens the
// scene, steps frames and then reads the preferences, the controller's fields or the texts on
// screen.
class Ads : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the hub, whose address SetUp hands to the
    // services, has to stand before the runtime to outlive it.
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    sc::Runtime rt;
    sc::WallClock* clock = nullptr;

    void SetUp() override {
        rt.log().SetMinLevel(sc::LogLevel::Error);
        clock = &sc::WallClock::Of(rt);
        // A fixed instant makes stored dates exactly comparable: frames may run, but the date
        // moves only when a test advances it.
        clock->Freeze(std::chrono::system_clock::from_time_t(1'800'000'000));
        content::InstallServices(rt, &hub);
        content::RegisterGame(rt);
    }
    // Whatever the menu is to start from must be in the preferences before this call, because the
    // scene loads and runs its first frame here.
    AdsController& Open() {
        rt.LoadScene(0);
        rt.Run(1);
        return *rt.scene().FindObjectOfType<AdsController>();
    }
    ManagerMenu& menu() { return *rt.scene().FindObjectOfType<ManagerMenu>(); }
    // Presses the button component directly, so its place on screen plays no part. A failed
    // ASSERT_TRUE leaves this helper but not the calling test, which goes on with the failure
    // recorded.
    void Click(const char* name) {
        sc::GameObject* o = rt.scene().Find(name);
        ASSERT_TRUE(o) << name << " is not shown";
        o->GetComponent<sc::Button>()->Click();
    }
    std::string PopupText() { return rt.scene().Find("Ad Warning Text")->GetComponent<sc::Text>()->text; }
    bool Shown(const char* name) { return rt.scene().Find(name) != nullptr; }
    /// Seconds of wait the popup shows, or -1 when it shows something else.
    int ShownWait() {
        const std::string text = PopupText();
        int h = 0, m = 0, sec = 0;
        // sscanf reports three numbers whatever follows them, so the text is also rebuilt through
        // FormatWait and compared whole. "04:59:59" reads as 4 * 3600 + 59 * 60 + 59 = 17999; a
        // missing leading zero or a different ending gives -1.
        if (std::sscanf(text.c_str(), "Come back in %2d:%2d:%2d", &h, &m, &sec) != 3 ||
            text != "Come back in " + AdsController::FormatWait(float(h * 3600 + m * 60 + sec)) + " for more ads")
            return -1;
        return h * 3600 + m * 60 + sec;
    }
    // Leaves the preferences as an earlier session would. The saved date lies savedAgo before the
    // frozen present, so Store(0, 18000, 2h) means 18000 - 7200 = 10800 s still to wait.
    void Store(int available, float timer, std::chrono::seconds savedAgo) {
        Set(rt.prefs(), keys::GunsUnlocked, std::string("0"));  // not a first launch
        Set(rt.prefs(), keys::Height, 720);
        Set(rt.prefs(), keys::AdAvailable, available);
        Set(rt.prefs(), keys::adTimer, timer);
        Set(rt.prefs(), keys::StoredDate, sc::WallClock::Format(clock->Now() - savedAgo));
    }
    /// Waits until the rewarded advert has loaded, then watches it to its end.
    void WatchAd(const char* offer) {
        // Run counts frames, 60 to the second, so this is 7 s.
        rt.Run(7 * 60);  // first load after 5 s, then the house advert's load time
        Click(offer);
        Click("Ad Yes");
        rt.Run(7 * 60);  // the advert plays, pays and closes
    }
};

TEST_F(Ads, FirstLaunchOpensWithFiveAdvertsAndARewardSpendsOne) {
    Open();
    rt.Run(1);
    EXPECT_EQ(Get(rt.prefs(), keys::AdAvailable), 5);
    // The balance is read beforehand so that the test checks the gain and does not depend on the
    // starting sum.
    const int gold = menu().currentGold;
    WatchAd("Free Gold");
    EXPECT_EQ(menu().currentGold, gold + 10);
    EXPECT_EQ(Get(rt.prefs(), keys::Gold), gold + 10);  // stored by the menu
    EXPECT_EQ(Get(rt.prefs(), keys::AdAvailable), 4);
}

TEST_F(Ads, AnAdvertKeptInReserveIsNotToppedUpByEnteringTheMenuAgain) {
    Store(1, 0, 0s);
    for (int entry = 0; entry < 3; ++entry) {
        Open();
        rt.Run(2);
        EXPECT_EQ(Get(rt.prefs(), keys::AdAvailable), 1) << "entry " << entry;
    }
}

TEST_F(Ads, TheLastAdvertStartsTheFiveHourWaitShownWithinASecond) {
    Store(1, 0, 0s);
    AdsController& ads = Open();
    rt.Run(1);
    const int money = menu().currentMoney;
    WatchAd("Free Money");
    EXPECT_EQ(menu().currentMoney, money + 100);
    EXPECT_EQ(Get(rt.prefs(), keys::AdAvailable), 0);
    EXPECT_FALSE(ads.adavailable);
    rt.Run(60);
    const int shown = ShownWait();
    EXPECT_GE(shown, 18000 - 8) << PopupText();
    EXPECT_LE(shown, 18000);
    clock->Advance(3s);
    rt.Run(3 * 60);
    EXPECT_EQ(ShownWait(), shown - 3) << "the wait counts down with the clock";

    // An offer during the wait keeps the waiting time and hides the accept button.
    Click("Free Gold");
    EXPECT_FALSE(Shown("Ad Yes"));
    EXPECT_GE(ShownWait(), 0) << PopupText();
    EXPECT_FALSE(ads.goldEarn10);
}

TEST_F(Ads, TheWaitGoesOnWhileTheApplicationIsClosed) {
    Store(0, 18000, 2h);
    AdsController& ads = Open();
    rt.Run(61);
    EXPECT_NEAR(ads.adtimer, 3 * 3600, 5);
    EXPECT_NEAR(ShownWait(), 3 * 3600, 5);
    // The save keeps the date and the wait every 5 s, so the next start continues from here.
    clock->Advance(10s);
    rt.Run(6 * 60);
    EXPECT_NEAR(Get(rt.prefs(), keys::adTimer), 3 * 3600 - 10, 1);
    EXPECT_EQ(Get(rt.prefs(), keys::StoredDate), storeddate::Format(clock->Now()));
}

// 18,000 s of frame times at 120 fps would end the wait early (the sum of the frames' float
// steps drifts); the clock's deadline does not care how the time is cut into frames.
TEST_F(Ads, TheWaitEndsWhenTheClockPassesItsDeadlineWhateverTheFrames) {
    Store(0, 18000, 0s);
    AdsController& ads = Open();
    for (int f = 0; f < 2 * 120; ++f) rt.Frame(1.0f / 120);
    EXPECT_NEAR(ads.adtimer, 18000, 1) << "frames with the clock stopped are no time";
    for (int f = 0; f < 599; ++f) {
        clock->Advance(30s);
        rt.Frame(1.0f / 120);
    }
    EXPECT_FALSE(ads.adavailable) << "30 s before the deadline";
    clock->Advance(30s);
    rt.Frame(1.0f / 120);
    EXPECT_TRUE(ads.adavailable);
    EXPECT_EQ(Get(rt.prefs(), keys::AdAvailable), 5);
}

TEST_F(Ads, AWaitThatRanOutWhileClosedRefillsTheAllowance) {
    // 600 s were left and 3600 s have passed, so the wait is over before the menu opens.
    Store(0, 600, 1h);
    AdsController& ads = Open();
    rt.Run(1);
    EXPECT_TRUE(ads.adavailable);
    EXPECT_EQ(Get(rt.prefs(), keys::AdAvailable), 5);
}

TEST_F(Ads, ADamagedStoredDateIsReportedAndTheSavedWaitKept) {
    Store(0, 1000, 0s);
    Set(rt.prefs(), keys::StoredDate, std::string("yesterday-ish"));
    // The capture must begin before Open, since the stored date is read while the scene starts.
    rt.log().StartCapture();
    AdsController& ads = Open();
    // Without a readable date no time away can be worked out, so the wait stays at 1000 apart from
    // the one frame run.
    EXPECT_NEAR(ads.adtimer, 1000, 1);
    EXPECT_TRUE(rt.log().Contains("\"StoredDate\"", sc::LogLevel::Warning));
}

TEST_F(Ads, AnAdvertThatCannotBeShownSaysSoAndPaysNothing) {
    Open();
    rt.Run(1);
    const int gold = menu().currentGold;
    Click("Free Gold");
    Click("Ad Yes");  // nothing has loaded yet
    rt.Run(3);
    EXPECT_EQ(rt.scene().Find("Error")->GetComponent<sc::Text>()->text, "Ad Unavailable, try again");
    EXPECT_EQ(menu().currentGold, gold);
    // A failed advert must not use up the allowance either.
    EXPECT_EQ(Get(rt.prefs(), keys::AdAvailable), 5);
}

TEST_F(Ads, AppOpenAdvertShowsWhenTheApplicationComesBack) {
    Open();
    rt.Run(7 * 60);
    // Counts over the whole delivery history, so a result of 1 at the end means one opening since
    // the start, not one since the last check.
    auto opened = [&] {
        int n = 0;
        for (const sc::AdEvent& e : sc::AdService::Find(rt)->delivered())
            n += e.format == sc::AdFormat::AppOpen && e.type == sc::AdEventType::Opened;
        return n;
    };
    // Seven seconds are enough for adverts to load, yet loading alone must not open one.
    EXPECT_EQ(opened(), 0);
    sc::Application::Of(rt).SetFocus(false);
    rt.Run(2);
    EXPECT_EQ(opened(), 0) << "losing the focus shows nothing";
    sc::Application::Of(rt).SetFocus(true);
    rt.Run(2);
    EXPECT_EQ(opened(), 1);
}

TEST(AdsPanels, UIChangeShowsTheNewPanelUnlessItIsTheCancelledAdvert) {
    sc::Runtime rt;
    sc::Scene& s = rt.scene();
    // The object name of the new panel decides the case, so the names are the real input here. The
    // old panel is hidden in both.
    for (const char* name : {"Shop", "RewardedAdToCancel"}) {
        sc::GameObject& old = s.CreateObject("Old");
        sc::GameObject& next = s.CreateObject(name);
        // Starting hidden makes the two outcomes distinguishable after the switch.
        next.SetActive(false);
        auto& change = s.CreateObject("Switch").AddComponent<UIChange>();
        change.OldUI = &old;
        change.NewUI = &next;
        change.UIchange();
        EXPECT_FALSE(old.activeSelf()) << name;
        EXPECT_EQ(next.activeSelf(), std::string(name) == "Shop") << name;
    }
}

// The date carries its offset: saved under one zone, it reads as the same instant under
// another. The older offset-free text still reads, as local time.
TEST(AdsPanels, AStoredDateReadsAsTheSameInstantInAnotherTimeZone) {
    const char* was = std::getenv("TZ");
    const std::string saved = was ? was : "";
    auto zone = [](const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    };
    const auto t = std::chrono::system_clock::from_time_t(1'800'000'123);
    zone("AAA-9");  // nine hours east of UTC
    const std::string text = storeddate::Format(t);
    EXPECT_EQ(text.substr(text.size() - 6), "+09:00") << text;
    const std::string old = sc::WallClock::Format(t);
    zone("BBB+5");
    EXPECT_EQ(storeddate::Parse(text), t) << text;
    EXPECT_EQ(storeddate::Parse(old), t + 14h) << "offset-free text is local time wherever it is read";
    EXPECT_EQ(storeddate::Parse(sc::WallClock::Format(t)), t);
    EXPECT_EQ(storeddate::Parse(storeddate::Format(t)), t);
    EXPECT_EQ(storeddate::Format(t).substr(19), "-05:00");
    EXPECT_EQ(storeddate::Parse("2027-01-15T00:00:00Z"), std::chrono::system_clock::from_time_t(1'799'971'200));
    for (const char* bad : {"2027-01-15T00:00:00", "2027-01-15T00:00:00+5", "2027-01-15T00:00:00+05:00x",
                            "2027-13-15T00:00:00Z", "2027-01-15T00:00:00+24:00"})
        EXPECT_FALSE(storeddate::Parse(bad)) << bad;
    if (was) zone(saved.c_str());
    else {
        unsetenv("TZ");
        tzset();
    }
}

TEST(AdsPanels, WaitTextAndStoredDateRoundTrip) {
    // The fraction is cut off: 17999.5 becomes 17999 s, where rounding would show 05:00:00. A
    // negative wait shows as zero.
    EXPECT_EQ(AdsController::FormatWait(17999.5f), "04:59:59");
    EXPECT_EQ(AdsController::FormatWait(18000), "05:00:00");
    EXPECT_EQ(AdsController::FormatWait(-3), "00:00:00");
    // A whole number of seconds, because the text form holds no fractions and the round trip
    // compares for equality.
    const auto t = std::chrono::system_clock::from_time_t(1'800'000'123);
    EXPECT_EQ(sc::WallClock::Parse(sc::WallClock::Format(t)), t);
    // An impossible month, a date without a time and trailing text must each give no value, not a
    // partly read date.
    for (const char* bad : {"", "2026-13-01 00:00:00", "2026-01-01", "2026-01-01 10:00:00 extra"})
        EXPECT_FALSE(sc::WallClock::Parse(bad)) << bad;
}

}  // namespace
}  // namespace game
