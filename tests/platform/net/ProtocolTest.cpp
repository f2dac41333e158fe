/*
 * Checks the packet format on plain byte vectors, with no hub or runtime involved. One list of
 * sample messages feeds both the round-trip and the truncation tests, so a message added there is
 * covered by both. The refusal tests then work from each side: hand-made or edited packets go to
 * Decode, and messages with bad fields go to Encode. The edited packets rely on fixed byte
 * offsets, so a change to the field layout means changing them too. The last test rewrites the
 * sender directly in encoded bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/net/Protocol.h"

using namespace sc;
using namespace sc::proto;

namespace {

// A failed encode is reported with the type's name but does not stop the test, and the caller then
// gets an empty buffer.
std::vector<uint8_t> Bytes(const Message& m) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(Encode(m, out)) << ToString(TypeOf(m));
    return out;
}

std::vector<Message> EveryMessage() {
    Spawn spawn;
    spawn.actor = 3;
    spawn.viewId = (3u << netlimits::kActorViewShift) + 7;
    spawn.viewCount = 2;
    spawn.path = "Gadgets/Grenade";
    spawn.position = {1.5f, -2, 1000};
    spawn.rotation = Quat::Euler(0, 180, 0);
    spawn.group = 0;
    spawn.roomObject = true;
    Rpc rpc;
    rpc.actor = 2;
    rpc.viewId = 12;
    rpc.route = RpcRoute::All;
    rpc.buffered = true;
    rpc.method = "SetFireRateRPC";
    // One argument of each kind used here: float, string, integer and vector. The sync below
    // likewise pairs a filled payload with an empty one.
    rpc.args = {0.1f, std::string("Sounds/AK"), 7, Vec3{1, 2, 3}};
    Sync sync;
    sync.actor = 1;
    sync.entries = {{5, 65535, {1, 2, 3}}, {(1u << 20) + 1, 0, {}}};
    return {Hello{kProtocolVersion, "app", "eu", "1.111111", "Nick"},
            JoinRandom{},
            CreateRoom{4},
            LeaveRoom{},
            SetProperty{1, "roomIndex", 8},
            SetOpen{1, false},
            SetNickName{2, "Guest"},
            spawn,
            Destroy{4, 99},
            rpc,
            sync,
            Welcome{},
            Refused{NetCause::InvalidApplicationId},
            JoinFailed{JoinFailure::NoOpenRoom},
            Joined{77, 2, 1, 4, true},
            ActorJoined{3, "Ann", true},
            ActorLeft{1, 2},
            JoinDone{},
            RoomLeft{},
            ClaimSeat{0x0123456789ABCDEFull},
            Redirect{"10.0.0.7", 27503, 0xFFFFFFFF00000001ull},
            Redirect{"", 1, 1}};
}

}  // namespace

TEST(Protocol, EveryMessageSurvivesARoundTripByteForByte) {
    for (const Message& m : EveryMessage()) {
        auto bytes = Bytes(m);
        EXPECT_EQ(bytes.size(), Measure(m)) << ToString(TypeOf(m));
        Message back;
        ASSERT_TRUE(Decode(bytes, back)) << ToString(TypeOf(m));
        EXPECT_EQ(TypeOf(back), TypeOf(m));
        // Encoding the decoded message again compares all written fields at once, without an
        // equality operator for each type.
        EXPECT_EQ(Bytes(back), bytes) << ToString(TypeOf(m));
    }
}

TEST(Protocol, TruncatedOrPaddedPacketsAreRefused) {
    for (const Message& m : EveryMessage()) {
        auto bytes = Bytes(m);
        // Starts at the empty packet and stops one byte short, so each proper prefix of the
        // message has to be refused.
        for (size_t n = 0; n < bytes.size(); ++n) {
            Message out;
            EXPECT_FALSE(Decode(std::span(bytes.data(), n), out)) << ToString(TypeOf(m)) << " cut at " << n;
        }
        bytes.push_back(0);
        Message out;
        EXPECT_FALSE(Decode(bytes, out)) << ToString(TypeOf(m)) << " with a trailing byte";
    }
}

TEST(Protocol, DecoderRefusesValuesOutsideTheirRanges) {
    // Lays the float out low byte first by shifting, whatever the byte order of the machine
    // running the test.
    auto floatBytes = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return std::vector<uint8_t>{uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16), uint8_t(b >> 24)};
    };
    // A valid spawn to damage. Its path of one letter fixes the offsets: the position starts at
    // byte 1 + 2 + 4 + 1 + 1 + 1 = 10.
    Spawn base;
    base.viewId = 1;
    base.path = "P";
    const auto spawn = Bytes(base);
    // Spawn layout: type, actor(2), viewId(4), viewCount(1), path len(1) + 'P', position(12)...
    const size_t posX = 1 + 2 + 4 + 1 + 1 + 1;

    struct Case {
        const char* what;
        std::vector<uint8_t> packet;
    };
    std::vector<Case> cases;
    cases.push_back({"unknown type 0", {0}});
    cases.push_back({"unknown type 200", {200}});
    cases.push_back({"create room for five", {uint8_t(MsgType::CreateRoom), 4}});  // stored as max-1
    cases.push_back({"bool that is 2", {uint8_t(MsgType::SetOpen), 1, 0, 2}});
    // The two actor bytes are low byte first, so 0x00, 0x10 is actor 4096.
    cases.push_back({"actor beyond the last", {uint8_t(MsgType::SetOpen), 0x00, 0x10, 1}});
    cases.push_back({"view id past the top of its range", {uint8_t(MsgType::Destroy), 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}});
    {
        auto p = spawn;
        auto nan = floatBytes(std::numeric_limits<float>::quiet_NaN());
        std::copy(nan.begin(), nan.end(), p.begin() + posX);
        cases.push_back({"NaN position", p});
        auto far = floatBytes(2.0e5f);
        std::copy(far.begin(), far.end(), p.begin() + posX);
        cases.push_back({"position beyond the world", p});
        p = spawn;
        // Since the count is stored less one, a byte equal to the limit means one view more than
        // allowed.
        p[1 + 2 + 4] = netlimits::kMaxViewsPerSpawn;  // stored as count-1
        cases.push_back({"too many views in one spawn", p});
        p = spawn;
        p[1 + 2 + 4 + 1] = 0;  // empty path
        // The letter has to go along with its length. Otherwise the fields after it would shift by
        // one byte and the packet could be refused for that instead.
        p.erase(p.begin() + 1 + 2 + 4 + 1 + 1);
        cases.push_back({"empty resource path", p});
    }
    {
        // The length byte and the 33 letters agree, so only the limit on the name can refuse this
        // packet.
        std::vector<uint8_t> p = {uint8_t(MsgType::SetNickName), 1, 0, 33};
        p.resize(p.size() + 33, 'a');
        cases.push_back({"nickname of 33 bytes", p});
    }
    {
        Rpc r;
        r.viewId = 1;
        r.method = "M";
        auto p = Bytes(r);
        auto host = p;
        // Type, actor and view id take seven bytes, so the route is at index 7 and the buffered
        // flag at 8.
        host[1 + 2 + 4] = uint8_t(RpcRoute::Host);
        host[1 + 2 + 4 + 1] = 1;
        cases.push_back({"buffered call to the host", host});
        p.back() = netlimits::kMaxArgs + 1;
        cases.push_back({"nine arguments", p});
        r.args = {1};
        p = Bytes(r);
        // The one integer argument ends the packet as a tag and four value bytes, which puts the
        // tag fifth from the end.
        p[p.size() - 5] = 4;  // value tag
        cases.push_back({"unknown value type", p});
    }

    cases.push_back({"seat ticket 0", {uint8_t(MsgType::ClaimSeat), 0, 0, 0, 0, 0, 0, 0, 0}});
    // The port is stored less one: 0xFFFF stands for 65536, while the zero bytes in the next case
    // are port 1.
    cases.push_back({"redirect to port 65536", {uint8_t(MsgType::Redirect), 0, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0}});
    {
        std::vector<uint8_t> p = {uint8_t(MsgType::Redirect), netlimits::kMaxHostLength + 1};
        p.resize(p.size() + netlimits::kMaxHostLength + 1, 'h');
        // Two port bytes and eight ticket bytes. The ticket is 1 because 0 would be refused by
        // itself.
        p.insert(p.end(), {0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
        cases.push_back({"redirect host of 65 bytes", p});
    }

    for (auto& c : cases) {
        Message out;
        EXPECT_FALSE(Decode(c.packet, out)) << c.what;
    }
}

TEST(Protocol, EncoderRefusesWhatTheDecoderWould) {
    Spawn nanSpawn;
    nanSpawn.viewId = 1;
    nanSpawn.path = "P";
    nanSpawn.position.x = std::nanf("");
    Rpc tooLong;
    tooLong.viewId = 1;
    tooLong.method = "M";
    // Five strings of 250 make 1250 characters, so the call is refused for its total size.
    for (int i = 0; i < 5; ++i) tooLong.args.push_back(std::string(250, 'x'));  // over one packet
    std::vector<Message> bad = {CreateRoom{0}, SetNickName{0, std::string(33, 'n')}, nanSpawn, tooLong,
                                Destroy{0, 0}, Sync{}};
    for (auto& m : bad) {
        // The byte already in the buffer shows whether a failed encode wrote or cleared anything.
        std::vector<uint8_t> out = {42};
        EXPECT_FALSE(Encode(m, out)) << ToString(TypeOf(m));
        EXPECT_EQ(out, std::vector<uint8_t>{42}) << "a failed encode leaves the buffer as it was";
        EXPECT_EQ(Measure(m), 0u);
    }
}

TEST(Protocol, StampActorRewritesTheSenderOfRelayedMessagesOnly) {
    Rpc r;
    r.actor = 4000;  // a lie
    r.viewId = 9;
    r.method = "HitRPC";
    auto bytes = Bytes(r);
    // Works on the encoded bytes in place. The actor changes from 4000 to 3 and the method name
    // survives; Welcome, which carries no sender, is refused.
    ASSERT_TRUE(StampActor(bytes, 3));
    Message back;
    ASSERT_TRUE(Decode(bytes, back));
    EXPECT_EQ(std::get<Rpc>(back).actor, 3);
    EXPECT_EQ(std::get<Rpc>(back).method, "HitRPC");

    auto welcome = Bytes(Welcome{});
    EXPECT_FALSE(StampActor(welcome, 3));
}
