// The held seat as the store keeps it: the line reads back as written, and a line that was
// damaged or hand-edited is refused whole, never half-used.
#include <gtest/gtest.h>

#include "mission/Rejoin.h"

namespace game {
namespace {

// Builds a held seat with fixed values for both tests. One test passes it through Rejoin::Encode
// and Decode and compares fields; the other encodes it once and checks that Decode refuses damaged
// lines. The damage is found by searching for values set here, such as " 37 " and " 1.5", so a
// change to health or the last gadget must be made there too.
HeldSeat Sample(bool withBody) {
    HeldSeat s;
    s.ticket.room = 77;
    s.ticket.actor = 3;
    // Starts 1, 18, 35, so the secret is not all zeros, which the damaged-line test expects to be
    // refused.
    for (size_t i = 0; i < s.ticket.secret.bytes.size(); ++i) s.ticket.secret.bytes[i] = static_cast<uint8_t>(i * 17 + 1);
    s.ticket.grace = 60;
    s.code = "24680";
    s.server = 2;
    s.expiresAt = 1900000000;
    if (withBody) s.body = KeptBody{true, {12.5f, 1.25f, -40}, 270, 37, 11, 2, {0, 3, 1.5f}};
    return s;
}

TEST(RejoinLine, ReadsBackAsWrittenWithAndWithoutTheBody) {
    for (bool withBody : {false, true}) {
        SCOPED_TRACE(withBody ? "with the body" : "the seat alone");
        const HeldSeat s = Sample(withBody);
        const auto back = Rejoin::Decode(Rejoin::Encode(s));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->ticket.room, 77u);
        EXPECT_EQ(back->ticket.actor, 3);
        EXPECT_TRUE(sc::SameSecret(back->ticket.secret, s.ticket.secret));
        EXPECT_EQ(back->code, "24680");
        EXPECT_EQ(back->expiresAt, s.expiresAt);
        // Stops the test here on a mismatch, since the checks below dereference the body.
        ASSERT_EQ(back->body.has_value(), withBody);
        if (withBody) {
            EXPECT_EQ(back->body->health, 37);
            EXPECT_EQ(back->body->ammo, 11);
            EXPECT_EQ(back->body->magazines, 2);
            EXPECT_EQ(back->body->gadgets, (std::vector<float>{0, 3, 1.5f}));
            EXPECT_FLOAT_EQ(back->body->position.x, 12.5f);
        }
    }
}

TEST(RejoinLine, ADamagedLineIsRefusedWhole) {
    const std::string good = Rejoin::Encode(Sample(true));
    // Changes the first match only. If `from` is absent, std::string::replace throws, so a case
    // cannot quietly test an undamaged line.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // The secret is the fourth word: the search from index 3 skips "v1 ", and the next two spaces
    // end the second and third words.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"another version", replaced("v1 ", "v9 ")},
        {"a zero secret", replaced(good.substr(good.find(' ', good.find(' ', 3) + 1) + 1, 32), std::string(32, '0'))},
        {"a short secret", replaced(good.substr(good.find(' ', good.find(' ', 3) + 1) + 1, 32), "abcd")},
        {"a cut body", good.substr(0, good.rfind(' '))},
        {"trailing words", good + " 5"},
        {"a negative gadget", replaced(" 1.5", " -1")},
        {"a word for a number", replaced(" 37 ", " lots ")},
        {"not a body", replaced(" body ", " bodies ")},
    };
    for (const auto& [what, line] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(Rejoin::Decode(line)) << line;
    }
}

}  // namespace
}  // namespace game
