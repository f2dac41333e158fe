// The client's receive path (platform/net/NetClient) in the shipped game: a device with the
// game's services, templates and mission scene, whose room connector has connected to a
// service that then says whatever the input says. The device has been welcomed and has
// asked to join a room; the input is then a list of records, each one op byte:
//   bits 0-1  0: a packet on the reliable channel, 1: on the sync channel (each followed
//             by a 16-bit little-endian length and the bytes), 2: (op >> 2) + 1 frames
//             run, 3: the connection ends
// Packets arrive at the next frame. Whatever the device sends must be a client message the
// service can decode.
#include <deque>
#include <memory>
#include <vector>

#include "FuzzKit.h"
#include "content/Content.h"
#include "common/Scenes.h"
#include "platform/ads/LocalAds.h"
#include "platform/app/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"
#include "platform/input/TouchControls.h"
#include "platform/net/NetClient.h"
#include "platform/net/Protocol.h"
#include "platform/net/Transport.h"
#include "platform/render/Screen.h"

using namespace sc;
using sc::fuzz::Check;

namespace {

/// The service as the input plays it: what the harness queues arrives at the next poll.
class Feed : public ClientTransport {
public:
    explicit Feed(std::shared_ptr<std::deque<TransportEvent>> queue) : queue_(std::move(queue)) {}
    bool Connect(const std::string&, int) override {
        queue_->push_back({TransportEvent::Kind::Connected, NetChannel::Reliable, NetCause::None, {}});
        return true;
    }
    void Disconnect() override { queue_->clear(); }
    void Send(NetChannel, std::span<const uint8_t> packet) override {
        proto::Message m;
        Check(proto::Decode(packet, m), "the client sent a packet the service cannot decode");
        Check(proto::IsClientMessage(proto::TypeOf(m)), "the client sent a message only the service may send");
    }
    void Flush() override {}
    void Poll(double, std::vector<TransportEvent>& out) override {
        for (auto& e : *queue_) out.push_back(std::move(e));
        queue_->clear();
    }

private:
    std::shared_ptr<std::deque<TransportEvent>> queue_;
};

void Packet(std::deque<TransportEvent>& queue, NetChannel channel, std::span<const uint8_t> bytes) {
    queue.push_back({TransportEvent::Kind::Packet, channel, NetCause::None, {bytes.begin(), bytes.end()}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Runtime rt;
    rt.log().SetSink([](LogLevel, std::string_view) {});
    Check(rt.config().LoadFile(SC_SOURCE_DIR "/config/net.json", rt.log()), "config/net.json does not load");
    auto queue = std::make_shared<std::deque<TransportEvent>>();
    Input& input = rt.AddService<Input>(rt);
    TouchControlsSource::Of(input, rt);
    rt.AddService<Application>(rt);
    rt.AddService<Screen>(rt);
    rt.AddService<Audio>(rt);
    rt.AddService<LocalAds>(rt);
    NetClient& net = rt.AddService<NetClient>(rt, std::make_unique<Feed>(queue));
    game::content::RegisterGame(rt);
    rt.LoadScene(game::scenes::Mission);
    for (int i = 0; i < 3 && !net.IsConnected(); ++i) {
        rt.Frame(1 / 60.0f);
        std::vector<uint8_t> welcome;
        if (queue->empty() && proto::Encode(proto::Welcome{}, welcome)) Packet(*queue, NetChannel::Reliable, welcome);
    }
    Check(net.IsConnected(), "the mission scene's connector did not connect");

    fuzz::Input in(data, size);
    while (!in.empty()) {
        const uint8_t op = in.Byte();
        switch (op & 3) {
            case 0: Packet(*queue, NetChannel::Reliable, in.Chunk()); break;
            case 1: Packet(*queue, NetChannel::Sync, in.Chunk()); break;
            case 2:
                for (int i = 0; i <= (op >> 2); ++i) rt.Frame(1 / 60.0f);
                break;
            default:
                queue->push_back({TransportEvent::Kind::Disconnected, NetChannel::Reliable, NetCause::Timeout, {}});
                break;
        }
    }
    rt.Frame(1 / 60.0f);
    rt.Frame(1 / 60.0f);
    return 0;
}
