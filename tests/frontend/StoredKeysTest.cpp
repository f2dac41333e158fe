/*
 * Checks the comma-separated lists of owned indices kept in the preferences: how they are
 * searched, how a purchase extends them and how class and scope ownership is read from them.
 */
#include <gtest/gtest.h>

#include "frontend/StoredKeys.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

using namespace game;

TEST(StoredLists, AnEmptyElementIsNeverAnIndexAndElementsAreWholeNumbers) {
    struct Case { const char* list; int index; bool owned; };
    // An index must match a whole element: "0,12" holds 12 but neither 1 nor 2, and "01" does not
    // count as 1.
    const Case cases[] = {
        {"0", 0, true},     {"0,3,1", 1, true},  {"0,3,1", 2, false}, {",1", 1, true},
        {",1", 0, false},   {"", 0, false},      {"0,12", 12, true},  {"0,12", 1, false},
        {"0,12", 2, false}, {"0,,5", 5, true},   {"0,x,5", 5, true},  {"01", 1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ListContains(c.list, c.index), c.owned) << c.list << " " << c.index;
}

TEST(StoredLists, PurchasesAppendAndOwnershipFollowsTheRules) {
    sc::Log log;
    sc::Prefs prefs("", log);
    Set(prefs, keys::ClassUnlocked, "0");
    AppendToList(prefs, keys::ClassUnlocked, 3);
    AppendToList(prefs, keys::ClassUnlocked, 1);
    EXPECT_EQ(Get(prefs, keys::ClassUnlocked), "0,3,1");
    Set(prefs, keys::ClassUnlocked, "0");
    AppendToList(prefs, keys::ClassUnlocked, 12);
    EXPECT_EQ(Get(prefs, keys::ClassUnlocked), "0,12");
    EXPECT_TRUE(OwnsClass(prefs, 12));
    EXPECT_FALSE(OwnsClass(prefs, 1));
    EXPECT_FALSE(OwnsClass(prefs, 2));

    EXPECT_TRUE(OwnsScope(prefs, 2, 0));  // position 0 belongs to every class
    EXPECT_FALSE(OwnsScope(prefs, 2, 1));
    // The separator is written even when the list has no elements yet, which gives ",1". The empty
    // element in front must not be taken for an index.
    AppendToList(prefs, ScopeUnlockedKey{2}, 1);
    EXPECT_EQ(prefs.GetString("ScopeUnlocked2"), ",1");
    EXPECT_TRUE(OwnsScope(prefs, 2, 1));
    EXPECT_FALSE(OwnsScope(prefs, 12, 1));  // "ScopeUnlocked12" is another key
}
