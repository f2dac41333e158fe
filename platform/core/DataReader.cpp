/*
 * Parses JSON into a shared Doc and hands out light readers, each a pointer to one node plus its
 * path. A keyed read goes through Lookup and Find, which note the key as read, then checks type
 * and range before converting; a refusal goes to Bad, which logs one line and, unless the key is
 * optional, marks the node skipped. Those marks live in the Doc under node addresses, so copies of
 * a reader agree on them. WarnUnknownKeys compares the marks with the tree and therefore belongs
 * after the reads.
 */
#include "platform/core/DataReader.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Log.h"

namespace sc {

using nlohmann::json;

namespace {

// Six significant digits keep bounds readable: a limit given as 0.1f prints as 0.1, not
// 0.100000001.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Enough digits that a float read back from the text is the float the file meant.
std::string Exact(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// The type test must come first, because get<double>() throws on a string or an object.
bool FiniteNumber(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Numbers beyond float's reach parse as finite doubles and would become inf as floats.
bool FitsFloat(double v) { return std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()); }

// A range without a finite bound describes itself as empty text, and then no trailing space is
// added.
std::string WithRange(const std::string& kind, const Range& r) {
    std::string d = r.Describe();
    return d.empty() ? kind : kind + " " + d;
}

}  // namespace

// Words only the finite bounds. With min 0 and max 1 it gives "in [0, 1]", or "in (0, 1]" when
// above marks the lower bound as excluded; with only min 1 it gives "at least 1".
std::string Range::Describe() const {
    const bool lo = std::isfinite(min), hi = std::isfinite(max);
    if (lo && hi && !above) return "in [" + Num(min) + ", " + Num(max) + "]";
    if (lo && hi) return "in (" + Num(min) + ", " + Num(max) + "]";
    if (lo) return (above ? "above " : "at least ") + Num(min);
    if (hi) return "at most " + Num(max);
    return "";
}

// The state behind all readers of one document. The sets are keyed by node address, so root must
// not be changed once a reader exists, and the Doc is shared on the heap so that the addresses
// hold while any reader lives. The log is a reference and must outlive them all.
struct DataReader::Doc {
    Log& log;
    std::string source;
    json root;
    // Nodes some reader has stood on; the unknown-key walk goes no deeper than these.
    std::unordered_set<const json*> opened;
    std::unordered_set<const json*> skipped;
    // For each object, the names of the members that were found and asked for.
    std::unordered_map<const json*, std::unordered_set<std::string>> read;

    Doc(Log& l, std::string s) : log(l), source(std::move(s)) {}
};

// A null node makes an empty reader: it still has a source, a path and a log, but its reads fail
// quietly. The body uses doc_ because the parameter has been moved from.
DataReader::DataReader(std::shared_ptr<Doc> doc, const json* node, std::string path)
    : doc_(std::move(doc)), node_(node), path_(std::move(path)) {
    if (node_) doc_->opened.insert(node_);
}

// "data/map3.json" gives "map3.json"; a path without a slash is returned as it is.
std::string DataReader::FileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

DataReader DataReader::Open(const std::string& path, Log& log, std::string_view what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Even a failed open gets a Doc, since source(), where() and log() read from it without
        // checking ok().
        auto doc = std::make_shared<Doc>(log, FileName(path));
        log.Error(doc->source + ": cannot open '" + path + "'" + (what.empty() ? "" : "; ") + std::string(what));
        return DataReader(std::move(doc), nullptr, "");
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), FileName(path), log, what);
}

DataReader DataReader::Parse(std::string_view text, std::string source, Log& log, std::string_view what) {
    auto doc = std::make_shared<Doc>(log, std::move(source));
    doc->root = json::parse(text, nullptr, false);
    // The parse does not throw; bad text comes back as a discarded value. A lone scalar such as 3
    // is valid JSON but is refused too, while a list passes, so callers that need an object check
    // IsObject().
    if (doc->root.is_discarded() || !(doc->root.is_object() || doc->root.is_array())) {
        log.Error(doc->source + ": not a JSON object" + (what.empty() ? "" : "; ") + std::string(what));
        return DataReader(std::move(doc), nullptr, "");
    }
    // Taken before doc is moved into the call; afterwards doc would be null.
    const json* root = &doc->root;
    return DataReader(std::move(doc), root, "");
}

// Unlike Parse, this takes a value of any JSON kind. The copy frees the reader from the caller's
// tree, and the given path becomes the prefix of every child path in log lines.
DataReader DataReader::FromJson(const json& value, std::string source, std::string path, Log& log) {
    auto doc = std::make_shared<Doc>(log, std::move(source));
    doc->root = value;
    const json* root = &doc->root;
    return DataReader(std::move(doc), root, std::move(path));
}

bool DataReader::IsObject() const { return node_ && node_->is_object(); }
bool DataReader::IsList() const { return node_ && node_->is_array(); }
const std::string& DataReader::source() const { return doc_->source; }
Log& DataReader::log() const { return doc_->log; }
std::string DataReader::where() const { return path_.empty() ? doc_->source : doc_->source + ": " + path_; }
// At the root there is no path, so the key stands alone without a leading dot.
std::string DataReader::Child(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}
// True for an empty reader and for a skipped node. Reads and reports test it first, which is how
// an entry goes silent after its first fatal problem.
bool DataReader::Quiet() const { return !node_ || doc_->skipped.count(node_); }
bool DataReader::skipped() const { return !node_ || doc_->skipped.count(node_) > 0; }
// Marks this node only: the parent stays readable, and a reader already made on a child still
// reports.
void DataReader::Skip() {
    if (node_) doc_->skipped.insert(node_);
}

void DataReader::Error(std::string_view what) const {
    if (Quiet()) return;
    doc_->log.Error(where() + ": " + std::string(what));
}
void DataReader::Error(std::string_view key, std::string_view what) const {
    if (Quiet()) return;
    doc_->log.Error(doc_->source + ": " + Child(key) + ": " + std::string(what));
}
void DataReader::Warning(std::string_view what) const {
    if (Quiet()) return;
    doc_->log.Warning(where() + ": " + std::string(what));
}

// Does not count as reading the key, so a key tested only here is still listed as unknown later.
bool DataReader::Has(std::string_view key) const {
    return node_ && node_->is_object() && node_->contains(key);
}

const json* DataReader::Find(std::string_view key) {
    if (Quiet() || !node_->is_object()) return nullptr;
    auto it = node_->find(key);
    if (it == node_->end()) return nullptr;
    // Recorded before the value is checked, so a bad value gets its own error and no unknown-field
    // warning on top.
    doc_->read[node_].insert(std::string(key));
    return &*it;
}

DataReader::Kind DataReader::KindOf(std::string_view key) const {
    if (!Has(key)) return Kind::Missing;
    const json& v = *node_->find(key);
    if (v.is_null()) return Kind::Null;
    if (v.is_boolean()) return Kind::Bool;
    // Covers signed and unsigned integers and must precede the general number test. A number
    // written 3.0 is a Float.
    if (v.is_number_integer()) return Kind::Int;
    if (v.is_number()) return Kind::Float;
    if (v.is_string()) return Kind::String;
    if (v.is_array()) return Kind::List;
    return Kind::Object;
}

std::vector<std::string> DataReader::Keys() {
    std::vector<std::string> out;
    if (Quiet() || !node_->is_object()) return out;
    for (auto it = node_->begin(); it != node_->end(); ++it) {
        out.push_back(it.key());
        doc_->read[node_].insert(it.key());
    }
    return out;
}

// Finds the value and deals with absence, so that the typed reads only judge what is present. A
// missing key is reported only for Required; Optional and Checked just return null.
const json* DataReader::Lookup(std::string_view key, Need need) {
    const json* v = Find(key);
    if (!v && need == Required && !Quiet()) {
        Bad(key, "missing", need);
    }
    return v;
}

// Turns a refusal into its log line and consequence. A required size missing in rooms[2] logs
// "map3.json: rooms[2].size: missing; rooms[2] skipped"; at the root the ending is "nothing read",
// and for an optional key "ignored".
void DataReader::Bad(std::string_view key, std::string_view what, Need need) {
    if (Quiet()) return;
    std::string line = doc_->source + ": " + Child(key) + ": " + std::string(what);
    if (need == Optional)
        line += "; ignored";
    else
        line += path_.empty() ? "; nothing read" : "; " + path_ + " skipped";
    doc_->log.Error(line);
    // Comes after the log line because it silences the reader.
    if (need != Optional) Skip();
}

bool DataReader::Read(std::string_view key, bool& out, Need need) {
    const json* v = Lookup(key, need);
    if (!v) return false;
    if (!v->is_boolean()) {
        Bad(key, "must be true or false", need);
        return false;
    }
    out = v->get<bool>();
    return true;
}

bool DataReader::Read(std::string_view key, int& out, Need need, Range range) {
    const json* v = Lookup(key, need);
    if (!v) return false;
    // The order matters: the type test guards get<double>(), and the limits are compared as
    // doubles, which hold them exactly, before get<int>() could wrap 4294967301 to 5. A number
    // written 3.0 is refused here, though Config::GetInt takes it.
    if (!v->is_number_integer() || !range.Contains(v->get<double>()) || v->get<double>() < INT32_MIN ||
        v->get<double>() > INT32_MAX) {
        Bad(key, "must be an integer" + std::string(range.Describe().empty() ? "" : " ") + range.Describe(), need);
        return false;
    }
    out = v->get<int>();
    return true;
}

bool DataReader::Read(std::string_view key, double& out, Need need, Range range) {
    const json* v = Lookup(key, need);
    if (!v) return false;
    if (!FiniteNumber(*v) || !range.Contains(v->get<double>())) {
        Bad(key, WithRange("must be a finite number", range), need);
        return false;
    }
    out = v->get<double>();
    return true;
}

bool DataReader::Read(std::string_view key, float& out, Need need, Range range) {
    const json* v = Lookup(key, need);
    if (!v) return false;
    // 1e39 is a finite double but exceeds float's limit of about 3.4e38, so it is refused before
    // the conversion. The range is tested on the unrounded double.
    if (!FiniteNumber(*v) || !FitsFloat(v->get<double>()) || !range.Contains(v->get<double>())) {
        Bad(key, WithRange("must be a finite number", range), need);
        return false;
    }
    out = v->get<float>();
    return true;
}

bool DataReader::Read(std::string_view key, std::string& out, Need need, bool allowEmpty) {
    const json* v = Lookup(key, need);
    if (!v) return false;
    // get_ref looks at the text without copying it but throws on other kinds, so is_string() has
    // to come first.
    if (!v->is_string() || (!allowEmpty && v->get_ref<const std::string&>().empty())) {
        Bad(key, allowEmpty ? "must be a string" : "must be a non-empty string", need);
        return false;
    }
    out = v->get<std::string>();
    return true;
}

namespace {
// n finite numbers within range, each fitting a float.
bool Numbers(const json& v, size_t n, const Range& range, float* out) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!FiniteNumber(v[i]) || !FitsFloat(v[i].get<double>()) || !range.Contains(v[i].get<double>()))
            return false;
        // A later bad element leaves out partly filled, so callers pass a local array and assign
        // their result only on success.
        out[i] = v[i].get<float>();
    }
    return true;
}
}  // namespace

bool DataReader::Read(std::string_view key, Vec2& out, Need need, Range range) {
    const json* v = Lookup(key, need);
    if (!v) return false;
    float f[2];
    if (!Numbers(*v, 2, range, f)) {
        Bad(key, "must be [x, y]" + std::string(range.Describe().empty() ? "" : ", each ") + range.Describe(), need);
        return false;
    }
    out = {f[0], f[1]};
    return true;
}

bool DataReader::Read(std::string_view key, Vec3& out, Need need, Range range) {
    const json* v = Lookup(key, need);
    if (!v) return false;
    float f[3];
    if (!Numbers(*v, 3, range, f)) {
        Bad(key, "must be [x, y, z]" + std::string(range.Describe().empty() ? "" : ", each ") + range.Describe(),
            need);
        return false;
    }
    out = {f[0], f[1], f[2]};
    return true;
}

bool DataReader::Read(std::string_view key, Color& out, Need need) {
    const json* v = Lookup(key, need);
    if (!v) return false;
    // Alpha starts at 1 and stays so for three numbers: [0.2, 0.4, 0.6] is opaque. The length test
    // in Numbers runs before any write, so at most one of the two attempts fills f.
    float f[4] = {0, 0, 0, 1};
    const Range unit{0, 1};
    if (!Numbers(*v, 3, unit, f) && !Numbers(*v, 4, unit, f)) {
        Bad(key, "must be [r, g, b] or [r, g, b, a], each in [0, 1]", need);
        return false;
    }
    out = {f[0], f[1], f[2], f[3]};
    return true;
}

bool DataReader::ReadChoice(std::string_view key, std::string& out, std::initializer_list<std::string_view> choices,
                            Need need) {
    const json* v = Lookup(key, need);
    if (!v) return false;
    if (v->is_string())
        for (std::string_view c : choices)
            if (v->get_ref<const std::string&>() == c) {
                out = std::string(c);
                return true;
            }
    std::string list;
    size_t i = 0;
    for (std::string_view c : choices) {
        // i is already advanced when compared with the count, so the last name gets " or ": three
        // choices read "a", "b" or "c".
        list += i++ == 0 ? "" : i == choices.size() ? " or " : ", ";
        list += '"';
        list += c;
        list += '"';
    }
    Bad(key, "must be " + list, need);
    return false;
}

bool DataReader::Read(std::string_view key, std::vector<std::string>& out, Need need) {
    const json* v = Lookup(key, need);
    if (!v) return false;
    if (!v->is_array()) {
        Bad(key, "must be a list of strings", need);
        return false;
    }
    // Cleared only once the value is known to be a list, so a wrong type leaves the caller's
    // default in place.
    out.clear();
    for (size_t i = 0; i < v->size(); ++i) {
        const json& e = (*v)[i];
        if (!e.is_string() || e.get_ref<const std::string&>().empty()) {
            // Error rather than Bad: one bad element does not skip the entry, even for a required
            // key. ["a", 3, "b"] logs element 1, yields a and b, and returns true, so positions
            // may shift and the result may be empty.
            Error(std::string(key) + "[" + std::to_string(i) + "]", "must be a non-empty string; left out");
            continue;
        }
        out.push_back(e.get<std::string>());
    }
    return true;
}

bool DataReader::Read(std::string_view key, std::vector<float>& out, Need need, Range range) {
    const json* v = Lookup(key, need);
    if (!v) return false;
    if (!v->is_array()) {
        Bad(key, "must be a list of numbers", need);
        return false;
    }
    out.clear();
    for (size_t i = 0; i < v->size(); ++i) {
        const json& e = (*v)[i];
        // Left-out elements shorten the result here as well; a caller that needs a fixed count
        // must check the size.
        if (!FiniteNumber(e) || !FitsFloat(e.get<double>()) || !range.Contains(e.get<double>())) {
            Error(std::string(key) + "[" + std::to_string(i) + "]",
                  WithRange("must be a finite number", range) + "; left out");
            continue;
        }
        out.push_back(e.get<float>());
    }
    return true;
}

// Goes through Find, so the key counts as read even when the answer is nullopt.
std::optional<std::string> DataReader::Text(std::string_view key) {
    const json* v = Find(key);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
    // Integers keep all their digits; through Exact, 1234567890 would become 1.23456789e+09.
    if (v->is_number_integer()) return v->dump();
    if (v->is_number()) return FiniteNumber(*v) ? Exact(v->get<double>()) : std::optional<std::string>{};
    if (v->is_array()) {
        std::string out;
        for (size_t i = 0; i < v->size(); ++i) {
            // One element that is not a finite number refuses the whole list, while an empty list
            // gives empty text.
            if (!FiniteNumber((*v)[i])) return std::nullopt;
            if (i) out += ' ';
            out += Exact((*v)[i].get<double>());
        }
        return out;
    }
    return std::nullopt;
}

// On failure the returned reader is empty but carries the child path. On success the child has its
// own node, so a required key missing inside it skips the child and not this reader.
DataReader DataReader::Object(std::string_view key, Need need) {
    const json* v = Lookup(key, need);
    if (!v) return DataReader(doc_, nullptr, Child(key));
    if (!v->is_object()) {
        Bad(key, "must be an object", need);
        return DataReader(doc_, nullptr, Child(key));
    }
    return DataReader(doc_, v, Child(key));
}

std::vector<DataReader> DataReader::List(std::string_view key, Need need) {
    std::vector<DataReader> out;
    const json* v = Lookup(key, need);
    if (!v) return out;
    if (!v->is_array()) {
        Bad(key, "must be a list", need);
        return out;
    }
    // Going through a reader marks the list itself as opened; without that mark the unknown-key
    // walk would stop at the list and never reach its elements.
    return DataReader(doc_, v, Child(key)).Elements();
}

std::vector<std::pair<std::string, DataReader>> DataReader::Members(std::string_view key, Need need) {
    DataReader o = Object(key, need);
    return o.ok() ? o.Members() : std::vector<std::pair<std::string, DataReader>>{};
}

std::vector<DataReader> DataReader::Elements() {
    std::vector<DataReader> out;
    if (Quiet() || !node_->is_array()) return out;
    // The index joins the path without a dot, as in rooms[2], and creating each reader marks its
    // element as opened.
    for (size_t i = 0; i < node_->size(); ++i) out.push_back(DataReader(doc_, &(*node_)[i], path_ + "[" + std::to_string(i) + "]"));
    return out;
}

std::vector<std::pair<std::string, DataReader>> DataReader::Members() {
    std::vector<std::pair<std::string, DataReader>> out;
    if (Quiet() || !node_->is_object()) return out;
    for (auto it = node_->begin(); it != node_->end(); ++it) {
        // The member names are data here, so all count as read; each member is also opened, so its
        // own unread keys are still reported.
        doc_->read[node_].insert(it.key());
        out.emplace_back(it.key(), DataReader(doc_, &*it, Child(it.key())));
    }
    return out;
}

bool DataReader::ExpectObject() {
    if (Quiet()) return false;
    if (node_->is_object()) return true;
    // Must precede Skip, after which Error says nothing.
    Error("must be an object; skipped");
    Skip();
    return false;
}

// Like the other Get overloads, it logs a refusal and keeps out unchanged but does not skip the
// element; the caller decides from the result.
bool DataReader::Get(bool& out) {
    if (Quiet()) return false;
    if (!node_->is_boolean()) {
        Error("must be true or false; ignored");
        return false;
    }
    out = node_->get<bool>();
    return true;
}

bool DataReader::Get(int& out, Range range) {
    if (Quiet()) return false;
    // The same guard as the keyed int read: type first, then range and int limits, and only then
    // the conversion.
    if (!node_->is_number_integer() || !range.Contains(node_->get<double>()) || node_->get<double>() < INT32_MIN ||
        node_->get<double>() > INT32_MAX) {
        Error("must be an integer" + std::string(range.Describe().empty() ? "" : " ") + range.Describe() + "; ignored");
        return false;
    }
    out = node_->get<int>();
    return true;
}

bool DataReader::Get(float& out, Range range) {
    if (Quiet()) return false;
    if (!FiniteNumber(*node_) || !FitsFloat(node_->get<double>()) || !range.Contains(node_->get<double>())) {
        Error(WithRange("must be a finite number", range) + "; ignored");
        return false;
    }
    out = node_->get<float>();
    return true;
}

bool DataReader::Get(std::string& out, bool allowEmpty) {
    if (Quiet()) return false;
    if (!node_->is_string() || (!allowEmpty && node_->get_ref<const std::string&>().empty())) {
        Error(allowEmpty ? "must be a string; ignored" : "must be a non-empty string; ignored");
        return false;
    }
    out = node_->get<std::string>();
    return true;
}

bool DataReader::Get(Vec3& out, Range range) {
    if (Quiet()) return false;
    float f[3];
    if (!Numbers(*node_, 3, range, f)) {
        Error("must be [x, y, z]" + std::string(range.Describe().empty() ? "" : ", each ") + range.Describe() +
              "; ignored");
        return false;
    }
    out = {f[0], f[1], f[2]};
    return true;
}

// Run it after the last read, since any key not yet asked for is reported. If a reader opened
// rooms[0] and read only center, an extra sizee there logs "map3.json: rooms[0].sizee: unknown
// field; ignored".
void DataReader::WarnUnknownKeys() const {
    if (!node_) return;
    // Walks only what a reader stood on: a value nobody opened was not expected to be read
    // key by key (a skipped entry, a member handed over as text).
    struct Walk {
        const Doc& doc;
        void operator()(const json& v, const std::string& path) const {
            // A scalar or a vector read by key was never opened as a reader, so the walk ends
            // there without a warning.
            if (doc.skipped.count(&v) || !doc.opened.count(&v)) return;
            if (v.is_object()) {
                // An opened object with no entry here had none of its keys read, so each of them
                // is reported.
                auto r = doc.read.find(&v);
                for (auto it = v.begin(); it != v.end(); ++it) {
                    const std::string child = path.empty() ? it.key() : path + "." + it.key();
                    if (r == doc.read.end() || !r->second.count(it.key()))
                        doc.log.Warning(doc.source + ": " + child + ": unknown field; ignored");
                    else
                        (*this)(*it, child);
                }
            } else if (v.is_array()) {
                for (size_t i = 0; i < v.size(); ++i) (*this)(v[i], path + "[" + std::to_string(i) + "]");
            }
        }
    };
    Walk{*doc_}(*node_, path_);
}

std::string DataReader::Dump() const { return node_ ? node_->dump() : ""; }

}  // namespace sc
