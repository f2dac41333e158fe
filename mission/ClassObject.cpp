#include "mission/ClassObject.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"

namespace game {

namespace {
bool ValidCost(const std::string& c) {
    if (c.size() < 2 || (c.back() != 'M' && c.back() != 'G')) return false;
    for (size_t i = 0; i + 1 < c.size(); ++i)
        if (c[i] < '0' || c[i] > '9') return false;
    return c.size() <= 10;
}
}  // namespace

std::vector<ClassObject> ParseClassTable(const std::string& text, sc::Log& log) {
    using nlohmann::json;
    std::vector<ClassObject> table;
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("classes") || !doc["classes"].is_array()) {
        log.Error("class table: expected {\"classes\": [...]}; no classes loaded");
        return table;
    }
    int index = 0;
    for (const json& e : doc["classes"]) {
        ClassObject c;
        const std::string where = "class table: entry " + std::to_string(index);
        if (!e.is_object()) {
            log.Error(where + " is not an object; left at defaults");
            table.push_back(c);
            ++index;
            continue;
        }
        if (e.contains("Name") && e["Name"].is_string()) c.Name = e["Name"].get<std::string>();
        else log.Error(where + ": missing Name");
        struct IntField { const char* name; int* field; int min; int max; };
        const IntField ints[] = {
            {"GunIndex", &c.GunIndex, 0, kGunCount - 1},
            {"Health", &c.Health, 1, 100000},
            {"Grenade_Amount", &c.Grenade_Amount, 0, 99},
            {"Flashbang_Amount", &c.Flashbang_Amount, 0, 99},
            {"EMP_Amount", &c.EMP_Amount, 0, 99},
            {"Drone_Amount", &c.Drone_Amount, 0, 99},
            {"Minicam_Amount", &c.Minicam_Amount, 0, 99},
            {"BreachCharge_Amount", &c.BreachCharge_Amount, 0, 99},
            {"WallBreachCharge_Amount", &c.WallBreachCharge_Amount, 0, 99},
            {"AdrenalineHealth_Amount", &c.AdrenalineHealth_Amount, 0, 99},
            {"RiotShieldHP", &c.RiotShieldHP, 0, 100000},
            {"ThermalVisionAmount", &c.ThermalVisionAmount, 0, 99},
            {"AmmoBagAmount", &c.AmmoBagAmount, 0, 99},
        };
        for (const auto& f : ints) {
            if (!e.contains(f.name)) continue;  // absent: the record's default
            const json& v = e[f.name];
            if (!v.is_number_integer() || v.get<long long>() < f.min || v.get<long long>() > f.max) {
                log.Error(where + " (" + c.Name + "): " + f.name + " must be an integer in [" +
                          std::to_string(f.min) + ", " + std::to_string(f.max) + "]; left at " +
                          std::to_string(*f.field));
                continue;
            }
            *f.field = v.get<int>();
        }
        if (e.contains("cost")) {
            if (e["cost"].is_string() && ValidCost(e["cost"].get<std::string>()))
                c.cost = e["cost"].get<std::string>();
            else
                log.Error(where + " (" + c.Name + "): cost must be digits followed by M or G; left at " + c.cost);
        }
        table.push_back(std::move(c));
        ++index;
    }
    return table;
}

std::vector<ClassObject> LoadClassTable(const std::string& path, sc::Log& log) {
    std::ifstream in(path);
    if (!in) {
        log.Error("class table: cannot open '" + path + "'; no classes loaded");
        return {};
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseClassTable(ss.str(), log);
}

std::string DefaultClassTablePath() { return std::string(SC_DATA_DIR) + "/classes.json"; }

}  // namespace game
