/*
 * Checks the game's fixed tables against what the rest of the code relies on: the message list,
 * the map table and the class table. The first two are compiled in and compared directly with
 * expected values. The class table is parsed from JSON, once from the shipped file and once from
 * deliberately broken text, with a capturing log that shows which problems were reported. No test
 * shares state with another.
 */
#include <gtest/gtest.h>

#include <set>

#include "mission/ClassTable.h"
#include "mission/MapTable.h"
#include "common/Messages.h"
#include "platform/core/Log.h"

using namespace game;

TEST(MessageCatalogue, NamesAreUniqueAndNoMessageUsesPlainViaServer) {
    std::set<std::string_view> names;
    for (const Message& m : msg::kAll) {
        // The insert reports false for a name already in the set, so a duplicate fails here under
        // its own name.
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        EXPECT_NE(m.mode, sc::RpcTarget::ToAllViaServer) << m.name;
        EXPECT_LE(m.argc, 2);
    }
    EXPECT_EQ(msg::GotDownedRPC.mode, sc::RpcTarget::ToHost);
    EXPECT_EQ(msg::WeaponSwitchRPC.mode, sc::RpcTarget::ToOthersBuffered);
    EXPECT_EQ(msg::SetFireRateRPC.args[1], sc::ValueType::String);
}

TEST(MapTable, EveryIndexHasItsObjectiveTargetVehicleAndSky) {
    // One code per map, in index order: objective, target, vehicle, sky. "E20TS" is a non-Intel
    // objective with target 20, a truck and a sunset. An entry left out would be a null pointer,
    // so this list must grow with kMapCount.
    const char* expected[kMapCount] = {"I5TD", "E20TS", "I5TD", "E20TD", "E20TD", "I5TD", "E25TN", "E30HD", "I5TD"};
    for (int i = 0; i < kMapCount; ++i) {
        const MapInfo& m = kMapTable[i];
        std::string got = std::string(m.objective == Objective::Intel ? "I" : "E") + std::to_string(m.target) +
                          (m.vehicle == Vehicle::Truck ? "T" : "H") +
                          (m.sky == Sky::Sunset ? "S" : m.sky == Sky::Night ? "N" : "D");
        EXPECT_EQ(got, expected[i]) << "map " << i;
    }
    EXPECT_FALSE(ValidMapIndex(9));
    EXPECT_FALSE(ValidMapIndex(-1));
}

TEST(ClassTable, TheShippedTableLoadsWhole) {
    sc::Log log;
    log.SetSink(nullptr);
    log.StartCapture();
    auto table = LoadClassTable(DefaultClassTablePath(), log);
    EXPECT_EQ(log.problems(), 0);
    // A lower bound, so classes can be added; it stops the test before table[0] is read from an
    // empty table.
    ASSERT_GE(table.size(), 13u);
    for (const auto& c : table) {
        EXPECT_FALSE(c.Name.empty());
        EXPECT_FALSE(c.Gun.empty()) << c.Name;
    }
    EXPECT_EQ(table[0].cost, "0M");
}

TEST(ClassTable, BadFieldsAreLoggedAndKeepTheEntryInPlace) {
    sc::Log log;
    log.SetSink(nullptr);
    log.StartCapture();
    const GunKeys guns = {"carbine", "pump", "bolt"};
    const GadgetTable gadgets = LoadGadgetTable(std::string(SC_DATA_DIR) + "/gadgets.json", log);
    // Each entry is broken in its own way. "junk" still takes up position 1, which is why C is
    // read at table[2] below.
    auto table = ParseClassTable(R"({"classes": [
        {"Name": "A", "Gun": "laser", "Health": 80, "cost": "150"},
        "junk",
        {"Name": "C", "Gun": "bolt", "EMP_Amount": -1, "Drone_Amount": 1.5, "cost": "20G"},
        {"Name": "D", "GunIndex": 1}]})", log, guns, gadgets);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].GunIndex, 0);
    EXPECT_EQ(table[0].Gun, "carbine") << "an unknown gun: the first";
    EXPECT_EQ(table[0].Health, 80);
    // "150" carries no unit letter and falls back to "0M", while "20G" on C is kept.
    EXPECT_EQ(table[0].cost, "0M");
    EXPECT_EQ(table[2].Name, "C");
    EXPECT_EQ(table[2].GunIndex, 2) << "a gun's index is its record's position";
    // A negative count and a fractional one (-1 and 1.5) both become 0.
    EXPECT_EQ(table[2].Amount(gadgets.IndexOf("EMP_Amount")), 0);
    EXPECT_EQ(table[2].Amount(gadgets.IndexOf("Drone_Amount")), 0);
    EXPECT_EQ(table[2].cost, "20G");
    // D asks for GunIndex 1 but names no gun, so it gets the first gun, not the second.
    EXPECT_EQ(table[3].GunIndex, 0);
    EXPECT_TRUE(log.Contains("classes[0].Gun: no gun \"laser\"", sc::LogLevel::Error));
    EXPECT_TRUE(log.Contains("classes.json: classes[1]: must be an object", sc::LogLevel::Error));
    EXPECT_TRUE(log.Contains("classes[3].Gun: missing", sc::LogLevel::Error));
    EXPECT_TRUE(log.Contains("classes[3].GunIndex", sc::LogLevel::Warning)) << "a position is no longer read";
    // Valid JSON whose top level is an array instead of an object gives no classes.
    EXPECT_TRUE(ParseClassTable("[]", log, guns, gadgets).empty());
}
