#pragma once
// The ad-mediation service of a device, behind an interface: app-open and rewarded
// adverts are loaded, then shown. Every outcome (loaded, failed to load, opened, paid,
// failed to show, closed) is an event delivered on the game thread between frames, in
// the service's BeginFrame — never inside the call that caused it — to function
// subscribers and to every active, enabled component of the active scene that derives
// from AdCallbacks.
//
// Account and placement ids come from the configuration: "ads.account",
// "ads.rewardedPlacement", "ads.appOpenPlacement".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/app/Service.h"

namespace sc {

class Runtime;

enum class AdFormat : uint8_t { Rewarded, AppOpen };
enum class AdEventType : uint8_t { Loaded, LoadFailed, Opened, Paid, ShowFailed, Closed };
const char* ToString(AdFormat format);
const char* ToString(AdEventType type);

struct AdReward {
    std::string type;
    int amount = 0;
};

struct AdEvent {
    AdFormat format = AdFormat::Rewarded;
    AdEventType type = AdEventType::Loaded;
    std::string placement;
    /// The show request this event answers (Opened, Paid, ShowFailed, Closed); 0 for
    /// load events.
    uint64_t request = 0;
    /// Why, for LoadFailed and ShowFailed.
    std::string error;
    /// What a Paid event pays.
    AdReward reward;
};

/// Advert events for components: derive a component from this as well.
class AdCallbacks {
public:
    virtual ~AdCallbacks() = default;
    virtual void OnAdEvent(const AdEvent& event) {}
};

class AdService : public Service {
public:
    explicit AdService(Runtime& runtime);
    ~AdService() override;
    /// The device's ad service, or null when none is installed.
    static AdService* Find(Runtime& runtime);

    /// Starts loading one advert of the kind; a kind already loading, ready or showing is
    /// left as it is.
    virtual void LoadRewarded() = 0;
    virtual void LoadAppOpen() = 0;
    virtual bool IsRewardedReady() const = 0;
    virtual bool IsAppOpenReady() const = 0;
    /// Shows the loaded advert. Returns the request id that the events of this show carry;
    /// an advert that is not ready answers with ShowFailed at the next frame.
    virtual uint64_t ShowRewarded() = 0;
    virtual uint64_t ShowAppOpen() = 0;
    /// An advert is on screen.
    virtual bool showing() const = 0;

    const std::string& account() const { return account_; }
    const std::string& placement(AdFormat format) const;

    /// For code that is not a component; returns an id for Unsubscribe.
    int Subscribe(std::function<void(const AdEvent&)> listener);
    void Unsubscribe(int id);
    /// Every event delivered so far, in order.
    const std::vector<AdEvent>& delivered() const { return delivered_; }

    void BeginFrame() final;

protected:
    /// Queues an event for the next delivery.
    void Post(AdEvent event);
    /// Called at the start of every delivery with the device's real time in seconds, so
    /// that an implementation can post what has become due.
    virtual void Advance(double realTime) {}
    uint64_t NextRequest() { return ++lastRequest_; }
    Runtime& runtime() const { return runtime_; }

private:
    Runtime& runtime_;
    std::string account_;
    std::string rewardedPlacement_;
    std::string appOpenPlacement_;
    std::vector<AdEvent> queue_;
    std::vector<AdEvent> delivered_;
    struct Listener { int id; std::function<void(const AdEvent&)> fn; };
    std::vector<Listener> listeners_;
    int nextListener_ = 1;
    uint64_t lastRequest_ = 0;
};

}  // namespace sc
