// Reflected fields from data: ranges kept on every set, types of other layers with their
// own text form, every bad value one line naming file, path and field; and the device's
// registries of templates and component types.
#include <gtest/gtest.h>

#include "platform/app/Runtime.h"
#include "platform/core/DataReader.h"
#include "platform/scene/Scene.h"

using namespace sc;

namespace {

// Stands for a type of a layer above the scene (a key code, a layer mask).
enum class Gear { Low, High };
// Leaves out untouched when the text is unknown, so a caller that gets false still holds its
// earlier value. The comparison is exact, case included: "low" is refused as "Reverse" is.
bool ParseGear(const std::string& s, Gear& out) {
    if (s == "Low") { out = Gear::Low; return true; }
    if (s == "High") { out = Gear::High; return true; }
    return false;
}
// Must give back the words ParseGear accepts, or a value that was read could not be written and
// read again. Whatever is not Low prints as High, so a third gear needs its own branch here and in
// ParseGear.
std::string FormatGear(const Gear& g) { return g == Gear::Low ? "Low" : "High"; }

class Engine : public Component {
    SC_COMPONENT(Engine)
public:
    float power = 1;
    int cylinders = 4;
    bool running = false;
    Vec3 mount;
    Gear gear = Gear::Low;
    int readOnly = 3;
    // Each call after field() applies to the field just named, so the range {-5, 5} belongs to
    // mount and would move to another field if the order changed. readOnly passes nullptr where
    // the setter goes, which is what makes it read-only, and names its type as text because it is
    // bound by a getter instead of a member pointer.
    static void Reflect(TypeBuilder<Engine>& t) {
        t.field("power", &Engine::power, Range::Above(0))
            .field("cylinders", &Engine::cylinders, Range{1, 16})
            .field("running", &Engine::running)
            .field("mount", &Engine::mount)
            .range({-5, 5})
            .field("gear", &Engine::gear, "Gear", ParseGear, FormatGear)
            .field("readOnly", "int", [](const Engine& e) { return std::to_string(e.readOnly); }, nullptr);
    }
};

TEST(FieldData, ARangedFieldRefusesValuesOutsideItsRangeWhenSet) {
    const FieldInfo* power = Engine::StaticType().FindField("power");
    const FieldInfo* cylinders = Engine::StaticType().FindField("cylinders");
    // Stops the test before a null pointer is used below; power->range is tested too, as a
    // declared range must be visible on the field.
    ASSERT_TRUE(power && cylinders && power->range);
    Runtime rt;
    Engine& e = rt.scene().CreateObject("car").AddComponent<Engine>();
    // Range::Above leaves its bound out, so 0 itself is refused, while Range{1, 16} includes both
    // ends and 17 is the first whole number past it.
    EXPECT_FALSE(power->set(e, "0"));
    EXPECT_FALSE(cylinders->set(e, "17"));
    EXPECT_TRUE(cylinders->set(e, "8"));
    EXPECT_EQ(e.power, 1);
    EXPECT_EQ(e.cylinders, 8);
    const FieldInfo* gear = Engine::StaticType().FindField("gear");
    EXPECT_EQ(gear->type, "Gear");
    EXPECT_TRUE(gear->set(e, "High"));
    EXPECT_EQ(gear->get(e), "High");
    EXPECT_FALSE(gear->set(e, "Reverse"));
    const FieldInfo* mount = Engine::StaticType().FindField("mount");
    // A vector's range holds for each component: -6 in y alone refuses the whole value, while -5
    // lies on the bound and passes. The two texts also differ in form, since components may be
    // parted by spaces or by commas.
    EXPECT_FALSE(mount->set(e, "0 -6 0"));
    EXPECT_TRUE(mount->set(e, "0, -5, 1"));
    EXPECT_EQ(e.mount, Vec3(0, -5, 1));
}

TEST(FieldData, ANumericFieldNeedsARangeOrAReasonForNone) {
    class Counter : public Component {
        SC_COMPONENT(Counter)
    public:
        int count = 0, seed = 0;
        bool on = false;
        static void Reflect(TypeBuilder<Counter>& t) {
            // unranged marks the field before it, here seed, and gives the reason in words. count
            // gets neither a range nor a reason and must be the only name reported; on is a bool
            // and needs none.
            t.field("count", &Counter::count).field("seed", &Counter::seed).unranged("any value").field("on", &Counter::on);
        }
    };
    std::vector<std::string> missing;
    for (const FieldInfo& f : Counter::StaticType().fields())
        if (f.NeedsRange()) missing.push_back(f.name);
    EXPECT_EQ(missing, std::vector<std::string>{"count"});
    // Engine passes although running, gear and readOnly declare no range: only power, cylinders
    // and mount carry one.
    for (const FieldInfo& f : Engine::StaticType().fields()) EXPECT_FALSE(f.NeedsRange()) << f.name;
}

TEST(FieldData, GoodValuesFromDataAreSetOnEveryInstance) {
    Runtime rt;
    rt.log().StartCapture();
    DataReader doc = DataReader::Parse(
        R"({"power": 1234567.5, "cylinders": 6, "running": true, "mount": [0, 1, 2], "gear": "High"})", "e.json", rt.log());
    // The values are read once and applied to two engines below, so ApplyTo must not use them up.
    // 1234567.5 fits a float exactly, but a detour through text of six digits would turn it into
    // 1234570.
    FieldValues values = ReadFieldValues(doc, Engine::StaticType());
    // Runs after the read, when the keys that matched a field count as known; no problem logged
    // then means that all five were taken.
    doc.WarnUnknownKeys();
    EXPECT_EQ(rt.log().problems(), 0);
    for (int i = 0; i < 2; ++i) {
        Engine& e = rt.scene().CreateObject("car").AddComponent<Engine>();
        values.ApplyTo(e, rt.log());
        EXPECT_EQ(e.power, 1234567.5f);  // every digit the file gave
        EXPECT_EQ(e.cylinders, 6);
        EXPECT_TRUE(e.running);
        EXPECT_EQ(e.mount, Vec3(0, 1, 2));
        EXPECT_EQ(e.gear, Gear::High);
    }
}

TEST(FieldData, EachBadValueIsOneLineAndTheDefaultStays) {
    struct Case { const char* json; const char* line; };
    const Case cases[] = {
        {R"({"power": 0})", "e.json: parts.power: must be above 0"},
        {R"({"cylinders": 40})", "e.json: parts.cylinders: must be in [1, 16]"},
        {R"({"cylinders": 2.5})", "e.json: parts.cylinders: is not a valid int value"},
        {R"({"running": "yes"})", "e.json: parts.running: is not a valid bool value"},
        {R"({"mount": [0, 1]})", "e.json: parts.mount: is not a valid Vec3 value"},
        {R"({"mount": [0, 9, 0]})", "e.json: parts.mount: must be in [-5, 5]"},
        {R"({"gear": "Reverse"})", "e.json: parts.gear: is not a valid Gear value"},
        {R"({"horsepower": 300})", "e.json: parts.horsepower: is not a field of Engine"},
        {R"({"readOnly": 1})", "e.json: parts.readOnly: is a read-only field of Engine"},
    };
    // A fresh Runtime for each case keeps the problem count at one line per bad value, with
    // nothing carried over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Runtime rt;
        rt.log().SetSink(nullptr);
        rt.log().StartCapture();
        // Wrapping the case in "parts" puts the fields one level down, so the expected lines can
        // show the path from the root, as in parts.power.
        DataReader doc = DataReader::Parse(std::string(R"({"parts": )") + c.json + "}", "e.json", rt.log());
        DataReader parts = doc.Object("parts");
        FieldValues values = ReadFieldValues(parts, Engine::StaticType());
        doc.WarnUnknownKeys();
        // Exactly one: a key refused by ReadFieldValues must not be reported a second time by
        // WarnUnknownKeys.
        ASSERT_EQ(rt.log().problems(), 1);
        // rfind with position 0 can match only at the start, so this is a prefix test and the
        // message may go on after the expected words.
        EXPECT_EQ(rt.log().captured().back().text.rfind(c.line, 0), 0u) << rt.log().captured().back().text;
        Engine& e = rt.scene().CreateObject("car").AddComponent<Engine>();
        // Applying after a failed read must be harmless: the bad value is absent from values and
        // the members keep their initial numbers.
        values.ApplyTo(e, rt.log());
        EXPECT_EQ(e.power, 1);
        EXPECT_EQ(e.cylinders, 4);
        EXPECT_FALSE(e.running);
        EXPECT_EQ(e.gear, Gear::Low);
    }
}

TEST(FieldData, ComponentTypesAreAddedByNameOnTheirDevice) {
    Runtime a, b;
    a.templates().components().Register<Engine>();
    a.templates().components().Register<Engine>();  // the same type again changes nothing
    EXPECT_EQ(a.log().problems(), 0);
    EXPECT_EQ(a.templates().components().Find("Engine"), &Engine::StaticType());
    // b lives in the same process but has its own registry, so what a registered must not show up
    // here.
    EXPECT_EQ(b.templates().components().Find("Engine"), nullptr);
    GameObject& o = a.scene().CreateObject("car");
    EXPECT_NE(a.templates().components().Add(o, "Engine"), nullptr);
    EXPECT_NE(o.GetComponent<Engine>(), nullptr);
    EXPECT_EQ(a.templates().components().Add(o, "Wheel"), nullptr);
}

TEST(FieldData, ATemplateRegisteredTwiceIsLoggedAndADataStandInNeverReplacesCode) {
    Runtime rt;
    rt.log().SetSink(nullptr);
    rt.log().StartCapture();
    // Makes a template function whose object carries the given name, so the name of an instance
    // tells which registration made it. The lambda keeps only the pointer, which is enough for the
    // string literals passed here.
    auto named = [](const char* n) {
        return [n](Scene& s) -> GameObject& { return s.CreateObject(n); };
    };
    Templates& t = rt.templates();
    EXPECT_TRUE(t.Register("Spawnables/Mine", named("real")));
    // Data after code: refused with false and told at Info level, which does not count as a
    // problem.
    EXPECT_FALSE(t.Register("Spawnables/Mine", named("stand-in"), TemplateOrigin::Data));
    EXPECT_EQ(rt.scene().Instantiate("Spawnables/Mine", {})->name, "real");
    EXPECT_EQ(rt.log().problems(), 0);
    EXPECT_TRUE(rt.log().Contains("data stand-in does not replace", LogLevel::Info));

    EXPECT_TRUE(t.Register("Spawnables/Crate", named("stand-in"), TemplateOrigin::Data));
    // Code after data: accepted without a problem, and the origin changes from Data to Code.
    EXPECT_TRUE(t.Register("Spawnables/Crate", named("real")));
    EXPECT_EQ(t.OriginOf("Spawnables/Crate"), TemplateOrigin::Code);
    EXPECT_EQ(rt.log().problems(), 0);

    // Code after code still returns true; only the warning tells that the path was taken.
    EXPECT_TRUE(t.Register("Spawnables/Crate", named("again")));
    EXPECT_TRUE(rt.log().Contains("\"Spawnables/Crate\" is registered twice", LogLevel::Warning));
}

}  // namespace
