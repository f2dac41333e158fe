// Every reflected field of every component the game builds carries a range or says why it
// has none, so that no data file or script can set a number the game never meant.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "content/Content.h"
#include "frontend/StoredKeys.h"
#include "platform/app/Runtime.h"
#include "platform/app/Templates.h"
#include "platform/net/NetHub.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeInfo.h"

namespace game::content {
namespace {

using Types = std::map<std::string, const sc::TypeInfo*>;

/// Collects the types of every component in `scene`, and notes every ranged field whose
/// value as built lies outside its range (a shipped value the range would refuse).
void CollectScene(const sc::Scene& scene, Types& types, std::set<std::string>& outside) {
    for (sc::Component* c : scene.FindObjectsOfType<sc::Component>(true)) {
        types.emplace(c->typeName(), &c->type());
        for (const sc::FieldInfo& f : c->type().fields())
            if (f.range && f.get && !sc::InRange(f.get(*c), *f.range))
                outside.insert("  " + c->typeName() + "." + f.name + " = " + f.get(*c) + ", not " + f.range->Describe() +
                               " (" + c->gameObject().path() + ")\n");
    }
}

TEST(FieldRanges, EveryNumericFieldOfTheShippedGameHasARangeOrAReasonAndItsShippedValueWithin) {
    sc::Runtime rt;
    rt.log().SetSink(nullptr);
    sc::NetHub hub{sc::NetHubSettings::Accepting({})};
    InstallServices(rt, &hub);
    RegisterGame(rt);
    Types types;
    std::set<std::string> outside;

    rt.LoadScene(0);
    rt.Run(3);
    ASSERT_EQ(rt.scene().name(), "MenuScene");
    CollectScene(rt.scene(), types, outside);

    Set(rt.prefs(), keys::Offline, 1);
    for (int map = 0; map < 9; ++map) {
        Set(rt.prefs(), keys::CurrentLevelIndex, map);
        rt.LoadScene(1);
        rt.Run(3);
        ASSERT_EQ(rt.scene().name(), "MissionScene");
        CollectScene(rt.scene(), types, outside);
    }

    for (const std::string& path : rt.templates().paths()) rt.scene().Instantiate(path, {0, 200, 0});
    rt.Run(1);
    CollectScene(rt.scene(), types, outside);

    const sc::ComponentTypes& registry = rt.templates().components();
    for (const std::string& name : registry.names())
        if (const sc::TypeInfo* t = registry.Find(name)) types.emplace(t->name(), t);

    for (const char* seen : {"ManagerMenu", "Manager", "EnemyAI", "Rigidbody", "Button"})
        ASSERT_TRUE(types.count(seen)) << "the walk reaches " << seen;
    std::string missing;
    for (const auto& [name, type] : types)
        for (const sc::FieldInfo& f : type->fields())
            if (f.NeedsRange()) missing += "  " + name + "." + f.name + "\n";
    std::string values;
    for (const std::string& o : outside) values += o;
    EXPECT_TRUE(values.empty()) << "shipped values outside their fields' ranges:\n" << values;
    EXPECT_TRUE(missing.empty()) << "these fields need a range (or .unranged(\"why\")):\n" << missing;
}

}  // namespace
}  // namespace game::content
