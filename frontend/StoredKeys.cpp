/*
 * Typed access to the stored preferences: the key's type selects the overload, so an integer key
 * cannot be read as text. On top of that, ownership is kept as comma-separated index lists, which
 * the Append functions extend and the Owns functions search.
 */
#include "frontend/StoredKeys.h"


#include "platform/prefs/Prefs.h"

namespace game {


int Get(const sc::Prefs& p, IntKey k) { return p.GetInt(std::string(k.name)); }
float Get(const sc::Prefs& p, FloatKey k) { return p.GetFloat(std::string(k.name)); }
std::string Get(const sc::Prefs& p, StringKey k) { return p.GetString(std::string(k.name)); }
void Set(sc::Prefs& p, IntKey k, int v) { p.SetInt(std::string(k.name), v); }
int Add(sc::Prefs& p, IntKey k, int delta) { return p.AddInt(std::string(k.name), delta); }
void Set(sc::Prefs& p, FloatKey k, float v) { p.SetFloat(std::string(k.name), v); }
void Set(sc::Prefs& p, StringKey k, const std::string& v) { p.SetString(std::string(k.name), v); }
std::string Get(const sc::Prefs& p, ScopeUnlockedKey k) { return p.GetString(k.name()); }
void Set(sc::Prefs& p, ScopeUnlockedKey k, const std::string& v) { p.SetString(k.name(), v); }

// Appending 2 to "0" gives "0,2"; appending it to an empty list gives ",2", whose empty first
// element ListContains passes over.
std::string ListAppend(const std::string& list, int index) { return list + "," + std::to_string(index); }

// Compares whole elements, so 1 is not found in "10,12".
bool ListContains(std::string_view list, int index) {
    const std::string wanted = std::to_string(index);
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string_view item = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (item == wanted) return true;  // an empty element never equals a number's text
        if (comma == std::string_view::npos) return false;
        start = comma + 1;
    }
}

// Does not look for the index first; a repeat is stored twice, which leaves the ownership answers
// unchanged.
void AppendToList(sc::Prefs& p, StringKey key, int index) { Set(p, key, ListAppend(Get(p, key), index)); }
void AppendToList(sc::Prefs& p, ScopeUnlockedKey key, int index) { Set(p, key, ListAppend(Get(p, key), index)); }

bool OwnsClass(const sc::Prefs& p, int classIndex) { return ListContains(Get(p, keys::ClassUnlocked), classIndex); }

// Position 0 is owned with every class and needs no stored entry.
bool OwnsScope(const sc::Prefs& p, int classIndex, int position) {
    return position == 0 || ListContains(Get(p, ScopeUnlockedKey{classIndex}), position);
}

}  // namespace game
