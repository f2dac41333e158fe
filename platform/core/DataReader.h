#pragma once
// The one reader of data and configuration files (JSON). A reader stands on one value of a
// parsed document and knows where it is ("map3.json: rooms[2].size"), so that every
// problem is one log line naming the file and the path:
//
//   sc::DataReader doc = sc::DataReader::Open(path, log);
//   for (sc::DataReader room : doc.List("rooms")) {
//       MapRoom r;
//       room.Read("center", r.center, sc::Required, {-1e4, 1e4});
//       room.Read("doorWidth", r.doorWidth, sc::Optional, {0.1f, 1000});
//       if (room.skipped()) continue;
//       rooms.push_back(r);
//   }
//   doc.WarnUnknownKeys();
//
// Severity, the one rule for every file:
//   - error: the file is missing or not JSON of the expected shape; a value of the wrong
//     type, out of its range, not finite or not one of its choices; a required key missing;
//     a name that should name something (a component type, a field of one) and does not.
//     An optional value keeps what it had (its default); a bad or missing required value
//     (or a bad checked one) skips the entry it belongs to: the reader is marked skipped
//     and says nothing more about it.
//   - warning: a key that was never read (a typo, a field that does not exist); ignored.
// Nothing here throws.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Math.h"
#include "platform/core/Range.h"

namespace sc {

class Log;

/// What a key's absence or a bad value costs. Optional: absent is fine, a bad value is left
/// at its default. Checked: absent is fine, a bad value skips the entry. Required: absent
/// or bad skips the entry.
enum class Need { Optional, Checked, Required };
inline constexpr Need Optional = Need::Optional;
inline constexpr Need Checked = Need::Checked;
inline constexpr Need Required = Need::Required;

class DataReader {
public:
    /// The JSON kinds a value can have.
    enum class Kind { Missing, Null, Bool, Int, Float, String, List, Object };

    /// Reads and parses a file; `what` names what is lost when it fails ("no classes
    /// loaded"). A missing file or text that is not JSON is one error line; the reader is
    /// then empty (every read fails quietly).
    static DataReader Open(const std::string& path, Log& log, std::string_view what = "");
    /// Parses text from `source` (the name used in log lines, e.g. "map3.json").
    static DataReader Parse(std::string_view text, std::string source, Log& log, std::string_view what = "");
    /// A reader over a copy of `value`, as if it stood at `path` of `source` (a part of a
    /// document already held, such as the merged configuration).
    static DataReader FromJson(const nlohmann::json& value, std::string source, std::string path, Log& log);
    /// The file's name without its folders, for log lines.
    static std::string FileName(const std::string& path);

    /// False when the file could not be read or parsed (already logged).
    bool ok() const { return node_ != nullptr; }
    bool IsObject() const;
    bool IsList() const;
    /// The source name and the path, "map3.json: rooms[2]" (just the file at the root).
    std::string where() const;
    const std::string& path() const { return path_; }
    const std::string& source() const;
    Log& log() const;

    // ---- on an object: keys ----
    bool Has(std::string_view key) const;
    Kind KindOf(std::string_view key) const;
    /// The keys of the object in file order; each counts as read.
    std::vector<std::string> Keys();

    /// Typed reads. True when `out` was set. Absent optional keys are silent; everything
    /// else that fails is one error line (see the rule above).
    bool Read(std::string_view key, bool& out, Need need = Optional);
    bool Read(std::string_view key, int& out, Need need = Optional, Range range = {});
    bool Read(std::string_view key, float& out, Need need = Optional, Range range = {});
    bool Read(std::string_view key, double& out, Need need = Optional, Range range = {});
    /// A string; empty strings are refused unless `allowEmpty`.
    bool Read(std::string_view key, std::string& out, Need need = Optional, bool allowEmpty = false);
    bool Read(std::string_view key, Vec2& out, Need need = Optional, Range range = {});
    bool Read(std::string_view key, Vec3& out, Need need = Optional, Range range = {});
    /// [r, g, b] or [r, g, b, a], each in [0, 1].
    bool Read(std::string_view key, Color& out, Need need = Optional);
    /// A string that must be one of `choices`.
    bool ReadChoice(std::string_view key, std::string& out, std::initializer_list<std::string_view> choices,
                    Need need = Optional);
    /// A list of strings; a bad element is one error line and left out.
    bool Read(std::string_view key, std::vector<std::string>& out, Need need = Optional);
    /// A list of numbers in `range`; a bad element is one error line and left out.
    bool Read(std::string_view key, std::vector<float>& out, Need need = Optional, Range range = {});

    /// The text form of a scalar or a list of numbers ("3", "true", "E", "0 1 2"), for
    /// fields that parse their own text; nullopt (nothing logged) for other kinds.
    std::optional<std::string> Text(std::string_view key);

    /// The object at `key`: a reader whose path ends in ".key". Absent: an empty reader
    /// (and an error when required); present but not an object: one error line.
    DataReader Object(std::string_view key, Need need = Optional);
    /// The elements of the list at `key`, each a reader at "key[i]". Absent: none (an
    /// error when required); not a list: one error line, none.
    std::vector<DataReader> List(std::string_view key, Need need = Optional);
    /// The members of the object at `key` (all read), each a reader at "key.name".
    std::vector<std::pair<std::string, DataReader>> Members(std::string_view key, Need need = Optional);
    /// The elements of this reader when it stands on a list.
    std::vector<DataReader> Elements();
    /// The members of this reader when it stands on an object.
    std::vector<std::pair<std::string, DataReader>> Members();

    // ---- this value itself (an element of a list, a member) ----
    bool Get(bool& out);
    bool Get(int& out, Range range = {});
    bool Get(float& out, Range range = {});
    bool Get(std::string& out, bool allowEmpty = false);
    bool Get(Vec3& out, Range range = {});
    /// Requires this value to be an object; else one error line and the entry is skipped.
    bool ExpectObject();

    // ---- reporting ----
    /// One error line at this path (or at ".key"). Mark the entry skipped with Skip().
    void Error(std::string_view what) const;
    void Error(std::string_view key, std::string_view what) const;
    void Warning(std::string_view what) const;
    /// Stops reporting on this entry: it is left out, and its unread keys are not listed.
    void Skip();
    bool skipped() const;

    /// Warns once about every key, in this value and below, that was never read.
    void WarnUnknownKeys() const;

    /// The JSON text of this value ("" when empty), for a reader that takes its own text.
    std::string Dump() const;
    /// The value itself, for a store that keeps the whole document (Config). Requires ok().
    const nlohmann::json& value() const { return *node_; }

private:
    struct Doc;
    DataReader(std::shared_ptr<Doc> doc, const nlohmann::json* node, std::string path);

    const nlohmann::json* Find(std::string_view key);
    /// Reports a missing required key; marks the reader skipped. True when present.
    const nlohmann::json* Lookup(std::string_view key, Need need);
    /// Reports a bad value at `key` with the consequence the need gives.
    void Bad(std::string_view key, std::string_view what, Need need);
    std::string Child(std::string_view key) const;
    bool Quiet() const;

    std::shared_ptr<Doc> doc_;
    const nlohmann::json* node_ = nullptr;
    std::string path_;
};

}  // namespace sc
