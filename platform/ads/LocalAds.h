#pragma once
// An ad service that needs no network: house adverts that load for a while, "play" for a
// set time and pay. A seeded failure rate makes loads and shows fail now and then, the
// same way on every run with the same seed; its draws never touch the device's own
// random generator, so adverts do not change the game's random sequence.
#include <cstdint>

#include "platform/ads/AdService.h"
#include "platform/core/Random.h"

namespace sc {

class Config;
class Log;

struct LocalAdSettings {
    /// Real seconds from a load to its outcome.
    float loadSeconds = 1.0f;
    /// Real seconds an advert plays before it pays (rewarded) and closes.
    float playSeconds = 5.0f;
    /// Chance, 0..1, that a load or a show fails.
    float failureRate = 0.0f;
    uint64_t seed = 1;
    /// Load the next advert of a kind once one has closed or failed to show.
    bool autoReload = true;
    AdReward reward{"reward", 1};

    /// Reads "ads.local.loadSeconds", "playSeconds", "failureRate", "seed", "autoReload",
    /// "rewardType", "rewardAmount"; absent keys keep the defaults, and so do values out
    /// of their range, each one error line in `log`.
    static LocalAdSettings FromConfig(const Config& config, Log& log);
};

class LocalAds : public AdService {
public:
    explicit LocalAds(Runtime& runtime);
    LocalAds(Runtime& runtime, LocalAdSettings settings);
    /// Adds local adverts to the device (settings from its configuration) unless it has
    /// an ad service already; returns the device's ad service.
    static AdService& Install(Runtime& runtime);

    void LoadRewarded() override { Load(rewarded_); }
    void LoadAppOpen() override { Load(appOpen_); }
    bool IsRewardedReady() const override { return rewarded_.state == State::Ready; }
    bool IsAppOpenReady() const override { return appOpen_.state == State::Ready; }
    uint64_t ShowRewarded() override { return Show(rewarded_); }
    uint64_t ShowAppOpen() override { return Show(appOpen_); }
    bool showing() const override;

    const LocalAdSettings& settings() const { return settings_; }

protected:
    void Advance(double realTime) override;

private:
    enum class State { Empty, Loading, Ready, Showing };
    struct Slot {
        AdFormat format;
        State state = State::Empty;
        double due = 0;
        bool fails = false;
        uint64_t request = 0;
    };
    void Load(Slot& slot);
    uint64_t Show(Slot& slot);
    void Step(Slot& slot, double now);
    bool Fails();
    double Now() const;

    LocalAdSettings settings_;
    Random random_;
    Slot rewarded_{AdFormat::Rewarded};
    Slot appOpen_{AdFormat::AppOpen};
};

}  // namespace sc
