/*
 * Steps a Runtime in fixed 0.1 s frames to check the local advert service and the offer component
 * built on it. A test asks for a load or a show, runs some frames, then reads the events that came
 * back through a listening component, a subscription or the service's own delivered list. The
 * frame counts passed to Run follow from the load and play times in the settings, so the two must
 * change together. The later tests bind a button to an advert component and its outcomes to a
 * controller, so a click goes out through the service and returns as gold or a counted failure in
 * a later frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/LocalAds.h"
#include "platform/ads/RewardedAd.h"
#include "platform/app/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"

namespace sc {
namespace {

// Seconds per frame. With the times set in Quick a load takes two frames and a play five, and the
// frame numbers expected below rest on that.
constexpr float kDt = 0.1f;

// Flattens each event to its format and type, such as "rewarded loaded", so a whole sequence
// compares in one line. Request, reward and error text are dropped, and tests that need them read
// the event itself.
std::vector<std::string> Names(const std::vector<AdEvent>& events) {
    std::vector<std::string> out;
    for (auto& e : events) out.push_back(std::string(ToString(e.format)) + " " + ToString(e.type));
    return out;
}

// Notes the frame each event arrives in and whether it came while the game was running a
// frame phase (it must come from BeginFrame, before Update).
class Watcher : public Component, public AdCallbacks {
    SC_COMPONENT(Watcher)
public:
    std::vector<AdEvent> events;
    // Parallel to events: index i in all three vectors describes the same event.
    std::vector<uint64_t> frames;
    std::vector<bool> beforeUpdate;
    uint64_t updatedFrame = 0;
    void Update() override { updatedFrame = runtime().time().frameCount(); }
    void OnAdEvent(const AdEvent& e) override {
        events.push_back(e);
        frames.push_back(runtime().time().frameCount());
        // Before Update runs, updatedFrame still holds the previous frame: an event at the start
        // of frame 3 sees 2 < 3 and notes true. One sent during or after Update, or from inside a
        // call made between frames, would see 3 < 3 and note false.
        beforeUpdate.push_back(updatedFrame < runtime().time().frameCount());
    }
};

// Short times keep the runs to a few frames, and a failure rate of 0 makes the outcome certain.
// autoReload keeps its default, so a further load follows a finished show; tests that count events
// must stop before it arrives or allow for it.
LocalAdSettings Quick(float failureRate = 0, uint64_t seed = 1) {
    LocalAdSettings s;
    s.loadSeconds = 0.2f;
    s.playSeconds = 0.5f;
    s.failureRate = failureRate;
    s.seed = seed;
    return s;
}

// Members are built in the order declared: the service and the watcher both need rt, so it has to
// stay first.
struct AdsFixture : ::testing::Test {
    Runtime rt;
    LocalAds& ads = rt.AddService<LocalAds>(rt, Quick());
    Watcher& watcher = rt.scene().CreateObject("watcher").AddComponent<Watcher>();
};

TEST_F(AdsFixture, ARewardedAdvertLoadsPlaysPaysAndClosesInLaterFramesNeverInsideTheCalls) {
    ads.LoadRewarded();
    EXPECT_FALSE(ads.IsRewardedReady());
    rt.Frame(kDt);
    EXPECT_TRUE(watcher.events.empty());  // frame 2 starts 0.2 s after the load
    rt.Frame(kDt);
    ASSERT_EQ(Names(watcher.events), (std::vector<std::string>{"rewarded loaded"}));
    EXPECT_TRUE(ads.IsRewardedReady());

    uint64_t request = ads.ShowRewarded();
    EXPECT_EQ(watcher.events.size(), 1u);  // nothing inside the show call
    EXPECT_TRUE(ads.showing());
    // Frames 3 to 5. The advert opens in frame 3 and is still playing in frame 5, so no payout may
    // have come yet.
    rt.Run(3, kDt);
    EXPECT_EQ(Names(watcher.events), (std::vector<std::string>{"rewarded loaded", "rewarded opened"}));
    rt.Run(2, kDt);
    EXPECT_EQ(Names(watcher.events), (std::vector<std::string>{"rewarded loaded", "rewarded opened",
                                                               "rewarded paid", "rewarded closed"}));
    // Loaded at 0.2 s is frame 2. The show is asked for after that frame, opens in frame 3 and
    // ends 0.5 s after the request, in frame 7, where the payout comes before the close.
    EXPECT_EQ(watcher.frames, (std::vector<uint64_t>{2, 3, 7, 7}));
    for (bool b : watcher.beforeUpdate) EXPECT_TRUE(b);
    // Starts at 1 because event 0 belongs to the load, not to this show.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(watcher.events[i].request, request);
    EXPECT_EQ(watcher.events[2].reward.amount, 1);
    EXPECT_FALSE(ads.showing());
}

TEST_F(AdsFixture, ShowingWithoutALoadedAdvertFailsAtTheNextFrame) {
    uint64_t r1 = ads.ShowRewarded();
    uint64_t r2 = ads.ShowAppOpen();
    EXPECT_TRUE(watcher.events.empty());
    rt.Frame(kDt);
    ASSERT_EQ(Names(watcher.events), (std::vector<std::string>{"rewarded show failed", "app-open show failed"}));
    EXPECT_EQ(watcher.events[0].request, r1);
    EXPECT_EQ(watcher.events[1].request, r2);
    EXPECT_NE(r1, r2);
    EXPECT_EQ(watcher.events[0].error, "no advert loaded");
}

TEST_F(AdsFixture, AnAppOpenAdvertClosesWithoutPayingAndTheNextIsLoadedAfterIt) {
    ads.LoadAppOpen();
    rt.Run(3, kDt);
    ads.ShowAppOpen();
    // The show call uses up the loaded advert at once, before it has opened.
    EXPECT_FALSE(ads.IsAppOpenReady());
    // Frames 4 to 9. The advert closes in frame 8 and the reload needs two more frames, so its
    // event is due in frame 10 and stays out of this list.
    rt.Run(6, kDt);
    EXPECT_EQ(Names(watcher.events), (std::vector<std::string>{"app-open loaded", "app-open opened", "app-open closed"}));
    rt.Run(3, kDt);
    EXPECT_TRUE(ads.IsAppOpenReady());  // reloaded by itself
    EXPECT_EQ(watcher.events.back().type, AdEventType::Loaded);
}

TEST_F(AdsFixture, LoadingTwiceOrShowingWhileShowingChangesNothing) {
    ads.LoadRewarded();
    ads.LoadRewarded();
    rt.Run(3, kDt);
    EXPECT_EQ(watcher.events.size(), 1u);
    ads.ShowRewarded();
    ads.ShowRewarded();
    rt.Frame(kDt);
    // The second load adds no event of its own, while the second show is answered with a failure
    // and leaves the first one playing.
    EXPECT_EQ(Names(watcher.events), (std::vector<std::string>{"rewarded loaded", "rewarded opened",
                                                               "rewarded show failed"}));
    EXPECT_EQ(watcher.events[2].error, "an advert is already showing");
    EXPECT_TRUE(ads.showing());
}

TEST_F(AdsFixture, HiddenListenersHearNothingAndSubscribersHearEverything) {
    watcher.gameObject().SetActive(false);
    std::vector<AdEvent> heard;
    int id = ads.Subscribe([&](const AdEvent& e) { heard.push_back(e); });
    ads.LoadRewarded();
    rt.Run(3, kDt);
    EXPECT_TRUE(watcher.events.empty());
    EXPECT_EQ(heard.size(), 1u);
    ads.Unsubscribe(id);
    ads.ShowRewarded();
    rt.Frame(kDt);
    EXPECT_EQ(heard.size(), 1u);
    // The delivered list keeps the opened event too, though by now neither the hidden watcher nor
    // the removed subscriber hears it.
    EXPECT_EQ(ads.delivered().size(), 2u);
}

// Outcome of `loads` load attempts, one at a time, each 'L' (loaded) or 'F' (failed).
std::string LoadOutcomes(float rate, uint64_t seed, int loads) {
    Runtime rt;
    auto s = Quick(rate, seed);
    // With reloading on, loads the loop did not ask for would add letters of their own.
    s.autoReload = false;
    LocalAds& ads = rt.AddService<LocalAds>(rt, s);
    std::string out;
    for (int i = 0; i < loads; ++i) {
        // Taken before the show, so the range scanned below also holds the show's events. The type
        // checks skip those, which leaves one letter per attempt.
        size_t before = ads.delivered().size();
        // Uses up the advert left by the previous attempt, so that the load below is a new one.
        if (ads.IsRewardedReady()) ads.ShowRewarded();
        rt.Run(8, kDt);  // a show, if any, ends
        ads.LoadRewarded();
        rt.Run(3, kDt);
        for (size_t k = before; k < ads.delivered().size(); ++k) {
            const AdEvent& e = ads.delivered()[k];
            if (e.type == AdEventType::Loaded) out += 'L';
            if (e.type == AdEventType::LoadFailed) out += 'F';
        }
    }
    return out;
}

TEST(LocalAds, TheFailureRateIsSeededAndRepeatsExactly) {
    std::string a = LoadOutcomes(0.3f, 7, 60);
    EXPECT_EQ(a, LoadOutcomes(0.3f, 7, 60));
    EXPECT_NE(a, LoadOutcomes(0.3f, 8, 60));
    ASSERT_EQ(a.size(), 60u);
    auto failures = std::count(a.begin(), a.end(), 'F');
    // A rate of 0.3 over 60 loads gives about 18 failures. The wide bounds only catch a rate that
    // is ignored or badly off.
    EXPECT_GT(failures, 5);
    EXPECT_LT(failures, 35);
    EXPECT_EQ(LoadOutcomes(0.0f, 7, 20), std::string(20, 'L'));
    EXPECT_EQ(LoadOutcomes(1.0f, 7, 20).find('L'), std::string::npos);
}

// Two runtimes step the same frames, one with adverts and one without. If the service drew its
// failures from the runtime's generator, the draws compared at the end would differ.
TEST(LocalAds, AFailedLoadIsReportedAndTheDevicesRandomSequenceIsUntouched) {
    Runtime withAds, without;
    LocalAds& ads = withAds.AddService<LocalAds>(withAds, Quick(1.0f));
    auto& w = withAds.scene().CreateObject("w").AddComponent<Watcher>();
    ads.LoadRewarded();
    withAds.Run(3, kDt);
    without.Run(3, kDt);
    EXPECT_EQ(Names(w.events), (std::vector<std::string>{"rewarded load failed"}));
    EXPECT_EQ(w.events[0].error, "no advert to fill the placement");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(withAds.random().NextU32(), without.random().NextU32());
}

TEST(LocalAds, AShowThatFailsToPlayAnswersItsRequestAndTheNextAdvertLoads) {
    Runtime rt;
    LocalAds& ads = rt.AddService<LocalAds>(rt, Quick(0.5f, 3));
    // A reference, so it shows events delivered later without being fetched again.
    const auto& log = ads.delivered();
    // Index of the failed show, with 0 meaning none yet. Index 0 cannot be a real answer, because
    // a load event always comes before the first show.
    size_t failed = 0;
    uint64_t request = 0;
    for (int attempt = 0; attempt < 40 && !failed; ++attempt) {
        ads.LoadRewarded();
        rt.Run(3, kDt);
        // The load itself may fail at this rate, in which case the attempt is spent and the next
        // one tries again.
        if (!ads.IsRewardedReady()) continue;
        size_t before = log.size();
        request = ads.ShowRewarded();
        rt.Run(8, kDt);
        for (size_t k = before; k < log.size(); ++k)
            if (log[k].type == AdEventType::ShowFailed) failed = k;
    }
    ASSERT_NE(failed, 0u) << "with a failure rate of 0.5 some show must fail";
    EXPECT_EQ(log[failed].request, request);
    EXPECT_EQ(log[failed].error, "the advert could not be played");
    ASSERT_EQ(log.size(), failed + 2);  // nothing paid; one reload, whatever its outcome
    EXPECT_TRUE(log.back().type == AdEventType::Loaded || log.back().type == AdEventType::LoadFailed);
}

TEST(LocalAds, AccountPlacementsAndSettingsComeFromTheConfigurationAndBadOnesKeepTheirDefaults) {
    Runtime rt;
    rt.log().SetSink(nullptr);
    rt.log().StartCapture();
    ASSERT_TRUE(rt.config().LoadText(R"({"ads": {"account": "house-1", "rewardedPlacement": "menu-reward",
        "appOpenPlacement": "resume", "local": {"playSeconds": 2.5, "failureRate": 3, "seed": 42,
        "autoReload": false, "rewardType": "gold", "rewardAmount": 10, "loadSeconds": -4}}})", rt.log()));
    // The configuration has to be loaded before this call, which is where the settings are taken
    // from it.
    AdService& service = LocalAds::Install(rt);
    EXPECT_EQ(&LocalAds::Install(rt), &service);  // installed once
    auto& ads = static_cast<LocalAds&>(service);
    EXPECT_EQ(ads.account(), "house-1");
    EXPECT_EQ(ads.placement(AdFormat::Rewarded), "menu-reward");
    EXPECT_EQ(ads.placement(AdFormat::AppOpen), "resume");
    EXPECT_FLOAT_EQ(ads.settings().playSeconds, 2.5f);
    EXPECT_FLOAT_EQ(ads.settings().failureRate, LocalAdSettings{}.failureRate);
    EXPECT_FLOAT_EQ(ads.settings().loadSeconds, LocalAdSettings{}.loadSeconds);
    std::vector<std::string> errors;
    for (const LogEntry& e : rt.log().captured())
        if (e.level == LogLevel::Error) errors.push_back(e.text);
    // The messages come in the order the settings are read, not in that of the text, where
    // failureRate stands before loadSeconds.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "config: ads.local.loadSeconds: -4 refused: must be a finite number in [0, 600]; keeping 1",
                          "config: ads.local.failureRate: 3 refused: must be a finite number in [0, 1]; keeping 0"}));
    EXPECT_EQ(ads.settings().seed, 42u);
    EXPECT_FALSE(ads.settings().autoReload);
    EXPECT_EQ(ads.settings().reward.type, "gold");
    EXPECT_EQ(ads.settings().reward.amount, 10);
    // Nothing is loaded, so this show fails in the next frame; even that event carries the
    // configured placement.
    ads.ShowAppOpen();
    rt.Frame(kDt);
    EXPECT_EQ(ads.delivered().at(0).placement, "resume");
}

// The game's side: an offer button shows the advert; its events are bound to the rewards.
class Controller : public Component {
    SC_COMPONENT(Controller)
public:
    int gold = 0;
    int failures = 0;
    void EarnReward() { gold += 10; }
    void ShowRewardedAdFail() { ++failures; }
    // Registers the methods under the names that AddCall uses below. The strings must match, since
    // the bindings find their target by component and method name.
    static void Reflect(TypeBuilder<Controller>& t) {
        t.method("EarnReward", &Controller::EarnReward).method("ShowRewardedAdFail", &Controller::ShowRewardedAdFail);
    }
};

// Wires the whole offer but adds no ad service, so each test decides whether there is one and how
// it behaves.
struct OfferFixture : ::testing::Test {
    Runtime rt;
    GameObject& controllerObject = rt.scene().CreateObject("AdsController");
    Controller& controller = controllerObject.AddComponent<Controller>();
    GameObject& adObject = rt.scene().CreateObject("Rewarded");
    RewardedAd& ad = adObject.AddComponent<RewardedAd>();
    Button& yes = rt.scene().CreateObject("AdYesButton").AddComponent<Button>();
    OfferFixture() {
        yes.onClick.AddCall(adObject, "RewardedAd", "Show");
        ad.onPaid.AddCall(controllerObject, "Controller", "EarnReward");
        ad.onShowFailed.AddCall(controllerObject, "Controller", "ShowRewardedAdFail");
    }
};

TEST_F(OfferFixture, AcceptingAnOfferPaysThroughTheBoundActionOnlyForTheAdvertThatShowed) {
    rt.AddService<LocalAds>(rt, Quick());
    RewardedAd& other = rt.scene().CreateObject("Other").AddComponent<RewardedAd>();
    // Bound to the same reward on purpose: if this component also reacted to the other's payout,
    // gold would reach 20 instead of 10.
    other.onPaid.AddCall(controllerObject, "Controller", "EarnReward");
    ad.Load();
    rt.Run(3, kDt);
    EXPECT_TRUE(ad.IsReady());
    ASSERT_TRUE(yes.Click());
    EXPECT_EQ(controller.gold, 0);
    rt.Run(7, kDt);
    EXPECT_EQ(controller.gold, 10);  // paid once, not once per advert component
    EXPECT_EQ(controller.failures, 0);
    EXPECT_EQ(ad.pendingRequest(), 0u);
}

TEST_F(OfferFixture, ASecondTapWhileTheAdvertPlaysKeepsItsPayout) {
    rt.AddService<LocalAds>(rt, Quick());
    ad.Load();
    rt.Run(3, kDt);
    ASSERT_TRUE(yes.Click());
    // This show is refused because one is playing. The component must keep waiting for the first
    // request, or the payout would no longer match it, and the refusal must not run the failure
    // action.
    yes.Click();
    rt.Run(7, kDt);
    EXPECT_EQ(controller.gold, 10);
    EXPECT_EQ(controller.failures, 0);
}

TEST_F(OfferFixture, AnAdvertThatCannotBeShownRunsTheFailureAction) {
    rt.AddService<LocalAds>(rt, Quick());
    yes.Click();
    EXPECT_EQ(controller.failures, 0);
    rt.Frame(kDt);
    EXPECT_EQ(controller.failures, 1);
    EXPECT_EQ(controller.gold, 0);
}

TEST_F(OfferFixture, WithoutAnAdServiceTheShowFailsAfterTheCall) {
    rt.log().StartCapture();
    yes.Click();
    EXPECT_EQ(controller.failures, 0);
    // The failure waits for the next frame here too, so callers see the same order with or without
    // a service.
    rt.Frame(kDt);
    EXPECT_EQ(controller.failures, 1);
    EXPECT_TRUE(rt.log().Contains("no ad service", LogLevel::Warning));
}

TEST_F(OfferFixture, AnAdvertComponentDestroyedWhileShowingIsSimplyNotCalled) {
    rt.AddService<LocalAds>(rt, Quick());
    ad.Load();
    rt.Run(3, kDt);
    yes.Click();
    rt.scene().Destroy(adObject);
    rt.Run(7, kDt);
    // The controller is still alive, so gold would be 10 had the destroyed component's binding
    // run.
    EXPECT_EQ(controller.gold, 0);
}

}  // namespace
}  // namespace sc
