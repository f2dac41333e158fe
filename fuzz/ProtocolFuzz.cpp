// The wire decoder (platform/net/Protocol, Stream): any bytes either fail to decode or
// decode to a message that writes back to exactly those bytes, so that nothing the
// service accepts holds a value out of its range. A relayed message keeps decoding after
// the service stamps its sender.
#include <vector>

#include "FuzzKit.h"
#include "platform/net/Protocol.h"

using namespace sc::proto;
using sc::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> packet(data, data + size);
    Message m;
    if (!Decode(packet, m)) return 0;
    std::vector<uint8_t> again;
    Check(Encode(m, again), "a decoded message does not encode: a field is out of its range");
    Check(again == packet, "a decoded message encodes to other bytes");
    Check(Measure(m) == size, "Measure disagrees with Encode");

    std::vector<uint8_t> stamped = packet;
    if (StampActor(stamped, sc::netlimits::kMaxActorNumber)) {
        Message relayed;
        Check(Decode(stamped, relayed), "a stamped message no longer decodes");
        Check(TypeOf(relayed) == TypeOf(m), "stamping changed the message's type");
    }
    return 0;
}
