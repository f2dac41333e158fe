/*
 * Runs a line-based script against a live Runtime: it drives scripted input, steps frames, calls
 * into scene objects and compares state. The whole text is first parsed into a list of Command
 * values; only when that succeeds are they executed in order, up to the first error or a requested
 * quit. Errors travel as text: parsers fill a `why` string, executors return an optional message,
 * and Runner::Fail adds the script name and line. The click, type, call and set commands go
 * through InFrame, which hands a callback to the FrameAction service and steps one frame; the
 * others act directly between frames.
 */
#include "platform/script/Script.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <string_view>
#include <vector>

#include "platform/app/Runtime.h"
#include "platform/app/Service.h"
#include "platform/input/Application.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

namespace sc {

namespace {

// ---- reading a line ----

// Words separated by blanks; "double quotes" make one word of text with blanks.
class Cursor {
public:
    // Keeps only a view, so the text passed in must outlive the cursor.
    explicit Cursor(std::string_view s) : s_(s) {}

    bool AtEnd() {
        Skip();
        return pos_ >= s_.size();
    }
    /// The next word, nullopt at the end; `error` is set for an unclosed quote.
    std::optional<std::string> Word(std::string& error) {
        // `error` is not cleared here, so callers pass it in empty and can then tell the end of
        // the line (still empty) from an unclosed quote (set).
        Skip();
        if (pos_ >= s_.size()) return std::nullopt;
        // A quote counts only at the start of a word: ab"c d" gives the two words ab"c and d".
        // There is no escape for a quote inside quoted text.
        if (s_[pos_] == '"') {
            size_t close = s_.find('"', pos_ + 1);
            if (close == std::string_view::npos) {
                error = "unclosed quote";
                return std::nullopt;
            }
            std::string w(s_.substr(pos_ + 1, close - pos_ - 1));
            // Reading resumes right behind the closing quote, so "a"b gives the words a and b even
            // without a blank between them.
            pos_ = close + 1;
            return w;
        }
        size_t start = pos_;
        while (pos_ < s_.size() && !IsBlank(s_[pos_])) ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }
    /// The rest of the line, trimmed; a rest that is one quoted text loses its quotes
    /// (so that "" is an empty text and "  a" keeps its blanks).
    std::string Rest() {
        Skip();
        std::string_view r = s_.substr(std::min(pos_, s_.size()));
        while (!r.empty() && IsBlank(r.back())) r.remove_suffix(1);
        pos_ = s_.size();
        // The search from index 1 must hit the last character, which proves that the two outer
        // quotes belong together. "a" or "b" keeps its quotes, since the first closing quote is at
        // index 2 and not at the end. The size test keeps a lone quote from matching itself.
        if (r.size() >= 2 && r.front() == '"' && r.back() == '"' && r.find('"', 1) == r.size() - 1)
            r = r.substr(1, r.size() - 2);
        return std::string(r);
    }

private:
    // '\r' counts as a blank so that lines of a CRLF file, read in binary mode and split at '\n',
    // do not end in a stray character.
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    void Skip() {
        while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
    }
    std::string_view s_;
    size_t pos_ = 0;
};

// Accepts the text only if strtof consumed it to the end, so "1.5x" and "abc" fail. The finite
// test refuses "nan", "inf" and overflow such as "1e99". `out` is written on success only.
bool ParseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    float v = std::strtof(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Base 10 is fixed, so "010" is 10 and not octal. "3.0" fails because parsing stops at the dot.
// The range is tested before the cast narrows the value, and `out` keeps its old value on failure.
bool ParseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// nullopt means the text is neither; callers must not take it for false.
std::optional<bool> ParseBool(const std::string& s) {
    if (s == "true" || s == "True" || s == "1") return true;
    if (s == "false" || s == "False" || s == "0") return false;
    return std::nullopt;
}

// Numbers are separated by white space only; "1,2,3" is one word that ParseFloat refuses. Empty
// text gives an empty list rather than nullopt, so a caller that needs at least one number has to
// test for it.
std::optional<std::vector<float>> ParseNumbers(const std::string& s) {
    std::istringstream in(s);
    std::vector<float> out;
    std::string w;
    while (in >> w) {
        float v;
        if (!ParseFloat(w, v)) return std::nullopt;
        out.push_back(v);
    }
    return out;
}

// The tolerance is absolute up to 1 and relative above it: for an expected 0.5 the difference may
// be 0.001, for an expected 200 it may be 0.2. A NaN on either side gives false.
bool Near(float actual, float expected) {
    return std::fabs(actual - expected) <= 1e-3f * std::max(1.0f, std::fabs(expected));
}

// Runs one action at the start of the next frame. Actions run game code (bound button
// calls, methods, field setters) that may load a scene; inside a frame the load waits for
// the end of the frame instead of tearing the scene down under the running code.
class FrameAction : public Service {
public:
    std::function<void()> action;
    void BeginFrame() override {
        // The action is taken out and the member cleared before the call, so it runs in one frame
        // only, and InFrame can tell from an empty `action` that this frame picked it up.
        auto a = std::move(action);
        action = nullptr;
        if (a) a();
    }
};

// ---- commands ----

enum class Op { Wait, Frames, Axis, Hold, Release, Press, Click, Type, Call, Set, Expect, Pref, ExpectPref, Load, Focus, Log };

// One flat record for all verbs: the parser fills the fields its verb needs and the others keep
// their defaults. Execute reads only the fields that belong to `op`, so a new verb needs both its
// parser and its case there.
struct Command {
    Op op{};
    int line = 0;
    std::string object;     // click, type, call, set, expect
    std::string component;  // call, set, expect
    std::string member;     // method or field
    std::string name;       // axis, button or pref key
    std::string text;       // typed text, field value, pref value, log text
    std::string prefType;   // int, float, string
    std::vector<std::string> args;  // call arguments
    std::optional<KeyCode> key;     // hold, release, press of a key
    float number = 0;       // wait seconds, axis value
    int count = 0;          // frames, load index
    bool flag = false;      // focus
};

// A field reached by name, with the type that decides how values compare.
struct FieldRef {
    // Either a type name from the component's field list or "angles", a name used only in this
    // code to make Matches compare modulo 360.
    std::string type;
    // Both functions hold raw pointers or references to the object or component, so a FieldRef is
    // for use at once, within the command that looked it up, and not for keeping across frames.
    std::function<std::string()> get;
    std::function<bool(const std::string&)> set;  // null: read-only
};

class Runner {
public:
    Runner(Runtime& rt, std::string name, const ScriptOptions& options)
        : rt_(rt), name_(std::move(name)), options_(options), input_(Input::Of(rt)),
          scripted_(ScriptedInput::Of(input_)) {}

    bool Run(const std::string& text, std::string* error, bool checkOnly = false) {
        // Commands step frames themselves through rt_.Frame, so starting from inside a frame would
        // nest one frame in another.
        if (rt_.inFrame()) return Fail(0, "scripts run between frames, not inside one", error);
        // Written as a negated comparison so that NaN is refused too. Wait divides by this value.
        if (!(options_.frameDt > 0)) return Fail(0, "the frame time must be above 0", error);
        std::vector<Command> commands;
        std::istringstream in(text);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            Command c;
            c.line = number;
            // A fresh string for each line: Cursor::Word and Words::Next both rely on it being
            // empty until something goes wrong.
            std::string why;
            bool any = false;
            if (!Parse(line, c, any, why)) return Fail(number, why, error);
            // Blank lines and comments are dropped here, but `number` still counts them, so
            // messages give the line as seen in the file.
            if (any) commands.push_back(std::move(c));
        }
        if (checkOnly) return true;
        for (const Command& c : commands) {
            rt_.log().Debug("script " + name_ + ":" + std::to_string(c.line));
            // A command's error wins over a quit requested during the same command, as the quit is
            // looked at only afterwards.
            if (auto why = Execute(c)) return Fail(c.line, *why, error);
            if (rt_.quitRequested()) {
                rt_.log().Info("script " + name_ + ":" + std::to_string(c.line) +
                               ": the application quit; the rest of the script is skipped");
                return true;
            }
        }
        return true;
    }

private:
    bool Fail(int line, const std::string& why, std::string* error) {
        std::string msg = name_ + ":" + (line > 0 ? std::to_string(line) + ":" : "") + " " + why;
        if (error)
            *error = msg;
        else
            rt_.log().Error(msg);
        return false;
    }

    // The words after a command's verb, and the reason the line is refused.
    struct Words {
        // These are references into Parse's local variables, so a Words value is valid only during
        // that call.
        Cursor& cur;
        const std::string& verb;
        std::string& why;

        std::optional<std::string> Next(const char* what) {
            auto w = cur.Word(why);
            // An unclosed quote has already set `why`; the "missing" text is used only when the
            // line simply ended.
            if (!w && why.empty()) why = verb + ": missing " + what;
            return w;
        }
        bool End() {
            if (cur.AtEnd()) return true;
            why = verb + ": unexpected '" + cur.Rest() + "'";
            return false;
        }
        // COMPONENT.MEMBER into c.component and c.member.
        bool Dotted(const char* what, Command& c) {
            auto w = Next(what);
            if (!w) return false;
            // Splits at the first dot: "A.b.c" gives component "A" and member "b.c". A dot at
            // either end would leave one half empty and is refused.
            size_t dot = w->find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == w->size()) {
                why = verb + ": '" + *w + "' is not COMPONENT." + what;
                return false;
            }
            c.component = w->substr(0, dot);
            c.member = w->substr(dot + 1);
            return true;
        }
    };

    // Reads one line into `c`; `any` is false for blank lines and comments.
    bool Parse(const std::string& line, Command& c, bool& any, std::string& why) {
        // Only the first word decides whether the line is a comment, so "#note" works without a
        // blank and stray quotes later in a comment do no harm.
        Cursor cur(line);
        if (cur.AtEnd()) return true;
        auto verb = cur.Word(why);
        if (!verb) return false;
        // An empty quoted word ("") is fine here: index 0 of an empty std::string reads '\0'. It
        // then ends as an unknown command.
        if ((*verb)[0] == '#') return true;
        any = true;
        Words words{cur, *verb, why};
        // The first parser that returns a value settles the line. No verb is known to two of them,
        // so their order does not matter.
        for (auto part : {&Runner::ParseTimeOrInput, &Runner::ParseSceneCommand, &Runner::ParseStoreOrLog})
            if (std::optional<bool> ok = (this->*part)(words, c)) return *ok;
        why = "unknown command '" + *verb + "'";
        return false;
    }

    // Each of these parses the verbs it knows (true: parsed, false: refused) and leaves the
    // others alone (nullopt).
    std::optional<bool> ParseTimeOrInput(Words& in, Command& c) {
        const std::string& v = in.verb;
        std::string& why = in.why;
        Cursor& cur = in.cur;
        if (v == "wait") {
            c.op = Op::Wait;
            auto w = in.Next("SECONDS");
            if (!w) return false;
            // `number` is a float of seconds and zero is allowed; wait 0 runs no frame. The upper
            // limit below keeps a mistyped number from running for ages.
            if (!ParseFloat(*w, c.number) || c.number < 0) { why = "wait: '" + *w + "' is not a time in seconds"; return false; }
            if (c.number > 86400) { why = "wait: " + *w + " s is longer than a day"; return false; }
            return in.End();
        }
        if (v == "frames" || v == "load") {
            c.op = v == "frames" ? Op::Frames : Op::Load;
            auto w = in.Next(v == "frames" ? "N" : "INDEX");
            if (!w) return false;
            if (!ParseInt(*w, c.count) || c.count < 0) { why = v + ": '" + *w + "' is not a count"; return false; }
            return in.End();
        }
        if (v == "axis") {
            c.op = Op::Axis;
            // The value is the last word; the name is everything before it ("Mouse X").
            std::vector<std::string> words;
            while (auto w = cur.Word(why)) words.push_back(*w);
            // The loop ends both at the end of the line and at an unclosed quote; only `why` tells
            // them apart.
            if (!why.empty()) return false;
            if (words.size() < 2) { why = "axis: needs NAME VALUE"; return false; }
            if (!ParseFloat(words.back(), c.number)) { why = "axis: '" + words.back() + "' is not a number"; return false; }
            words.pop_back();
            // The parts are joined by single blanks, so extra blanks between them are lost, and a
            // quoted "Mouse X" gives the same name as the two bare words.
            for (size_t i = 0; i < words.size(); ++i) c.name += (i ? " " : "") + words[i];
            if (!input_.HasAxis(c.name)) { why = "axis: unknown axis '" + c.name + "'"; return false; }
            return true;
        }
        if (v == "hold" || v == "release" || v == "press") {
            c.op = v == "hold" ? Op::Hold : v == "release" ? Op::Release : Op::Press;
            auto w = in.Next("NAME");
            if (!w) return false;
            c.name = *w;
            // Buttons come first: a name that is both a button and a key means the button. `key`
            // stays empty for a button, and that is how Execute chooses between the two kinds of
            // call.
            if (!input_.HasButton(c.name)) {
                c.key = ParseKeyCode(c.name);
                if (!c.key || *c.key == KeyCode::None) { why = v + ": unknown button or key '" + c.name + "'"; return false; }
            }
            return in.End();
        }
        return std::nullopt;
    }

    std::optional<bool> ParseSceneCommand(Words& in, Command& c) {
        const std::string& v = in.verb;
        std::string& why = in.why;
        Cursor& cur = in.cur;
        if (v == "click") {
            c.op = Op::Click;
            auto w = in.Next("OBJECT");
            if (!w) return false;
            c.object = *w;
            return in.End();
        }
        if (v == "type") {
            c.op = Op::Type;
            auto w = in.Next("OBJECT");
            if (!w) return false;
            c.object = *w;
            // No check for a missing text: with nothing after the object, the field is given an
            // empty text.
            c.text = cur.Rest();
            return true;
        }
        if (v == "call") {
            c.op = Op::Call;
            auto w = in.Next("OBJECT");
            if (!w) return false;
            c.object = *w;
            if (!in.Dotted("METHOD", c)) return false;
            while (auto a = cur.Word(why)) c.args.push_back(*a);
            // An unclosed quote ends the loop like the end of the line does, so success depends on
            // `why`. Number and types of the arguments are checked only in Call, once the method
            // is known.
            return why.empty();
        }
        if (v == "set" || v == "expect") {
            c.op = v == "set" ? Op::Set : Op::Expect;
            auto w = in.Next("OBJECT");
            if (!w) return false;
            c.object = *w;
            if (!in.Dotted("FIELD", c)) return false;
            // Tested before Rest so that a forgotten value is an error, while an explicit "" still
            // passes as an empty value.
            if (cur.AtEnd()) { why = v + ": missing VALUE"; return false; }
            c.text = cur.Rest();
            return true;
        }
        return std::nullopt;
    }

    std::optional<bool> ParseStoreOrLog(Words& in, Command& c) {
        const std::string& v = in.verb;
        std::string& why = in.why;
        Cursor& cur = in.cur;
        if (v == "pref" || v == "expectpref") {
            c.op = v == "pref" ? Op::Pref : Op::ExpectPref;
            auto t = in.Next("TYPE");
            if (!t) return false;
            if (*t != "int" && *t != "float" && *t != "string") { why = v + ": type '" + *t + "' is not int, float or string"; return false; }
            c.prefType = *t;
            auto k = in.Next("KEY");
            if (!k) return false;
            c.name = *k;
            c.text = cur.Rest();
            // The parsed numbers are thrown away; this only proves that the text converts, and
            // Execute converts it again. An int or float without a value fails here because the
            // text is empty, whereas a string without a value means an empty string.
            int i;
            float f;
            if ((c.prefType == "int" && !ParseInt(c.text, i)) || (c.prefType == "float" && !ParseFloat(c.text, f))) {
                why = v + ": '" + c.text + "' is not a" + (c.prefType == "int" ? "n int" : " float");
                return false;
            }
            return true;
        }
        if (v == "focus") {
            c.op = Op::Focus;
            auto w = in.Next("on|off");
            if (!w) return false;
            if (*w != "on" && *w != "off") { why = "focus: '" + *w + "' is not on or off"; return false; }
            c.flag = *w == "on";
            return in.End();
        }
        if (v == "log") {
            c.op = Op::Log;
            c.text = cur.Rest();
            return true;
        }
        return std::nullopt;
    }

    // ---- running ----

    void RunFrames(int n) {
        // The quit test comes before each frame, so a long wait ends as soon as game code asks to
        // quit, and Run then skips the rest.
        for (int i = 0; i < n && !rt_.quitRequested(); ++i) Frame();
    }

    void Frame() {
        rt_.Frame(options_.frameDt);
        if (!options_.realtime) return;
        using clock = std::chrono::steady_clock;
        // The clock starts after the first paced frame has run; a default time_point marks that it
        // has not started yet.
        if (paceStart_ == clock::time_point{}) paceStart_ = clock::now();
        ++pacedFrames_;
        // Sleeps until a point counted from the common start, not for a fixed span, so small
        // delays do not add up: at 1/60 s the 60th frame is held until 1 s after the start. After
        // a slow frame the following sleeps return at once until the pace is caught up.
        std::this_thread::sleep_until(paceStart_ + std::chrono::duration_cast<clock::duration>(
                                                       std::chrono::duration<double>(pacedFrames_ * options_.frameDt)));
    }

    // Tries the scene's own lookup first, then walks the whole tree without looking at active
    // flags. For "Menu/Panel/Ok" the walk looks for an object named "Menu" at any depth and asks
    // its transform for "Panel/Ok". If that fails the walk goes on, so another "Menu" can still
    // match.
    GameObject* FindAny(const std::string& name) const {
        if (GameObject* o = rt_.scene().Find(name)) return o;
        std::string_view path = name;
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        // An explicit stack gives a depth-first walk in which the last root and the last child
        // come first; this decides which of several objects of the same name is found.
        std::vector<Transform*> stack;
        for (GameObject* r : rt_.scene().roots()) stack.push_back(&r->transform());
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            GameObject& o = t->gameObject();
            if (!o.destroyed() && o.name == head) {
                if (slash == std::string_view::npos) return &o;
                if (Transform* found = t->Find(path.substr(slash + 1))) return &found->gameObject();
            }
            for (Transform* ch : t->children()) stack.push_back(ch);
        }
        return nullptr;
    }

    // Returns an error text, or nullopt with `out` filled. An empty `out.set` marks a read-only
    // field, so callers must test it before calling.
    std::optional<std::string> Field(const Command& c, GameObject*& object, FieldRef& out) {
        const bool pseudo = c.component == "GameObject";
        // Only the GameObject fields can reach inactive objects. Without that, a script could not
        // set "active" back to true on an object it had switched off.
        object = pseudo ? FindAny(c.object) : rt_.scene().Find(c.object);
        if (!object) return std::string(pseudo ? "no object named '" : "no active object named '") + c.object + "'";
        GameObject* o = object;
        auto vec3 = [](std::function<Vec3()> get, std::function<void(Vec3)> set, std::string type = "Vec3") {
            FieldRef f;
            f.type = std::move(type);
            f.get = [get] { return ToString(get()); };
            f.set = [set](const std::string& s) {
                Vec3 v;
                // Qualified because Runner::Parse would hide the namespace-level function here.
                if (!sc::Parse(s, v)) return false;
                set(v);
                return true;
            };
            return f;
        };
        if (pseudo) {
            const std::string& m = c.member;
            if (m == "active" || m == "activeInHierarchy") {
                out.type = "bool";
                out.get = [o, m] { return (m == "active" ? o->activeSelf() : o->activeInHierarchy()) ? "true" : "false"; };
                // "activeInHierarchy" gets no setter and is therefore read-only.
                if (m == "active")
                    out.set = [o](const std::string& s) {
                        auto b = ParseBool(s);
                        if (b) o->SetActive(*b);
                        return b.has_value();
                    };
            } else if (m == "name") {
                out = {"string", [o] { return o->name; }, [o](const std::string& s) { o->name = s; return true; }};
            } else if (m == "tag") {
                out = {"string", [o] { return o->tag(); }, [o](const std::string& s) { o->SetTag(s); return true; }};
            } else if (m == "layer") {
                out = {"int", [o] { return std::to_string(o->layer); },
                       [o](const std::string& s) {
                           int l;
                           if (!ParseInt(s, l) || l < 0 || l > 31) return false;
                           o->layer = l;
                           return true;
                       }};
            } else {
                return "GameObject has no field '" + m + "' (active, activeInHierarchy, name, tag, layer)";
            }
            return std::nullopt;
        }
        if (c.component == "Transform") {
            Transform& t = o->transform();
            const std::string& m = c.member;
            // Capturing `t` by reference binds to the Transform itself and not to the local name,
            // so these functions still work after Field has returned, as long as the object lives.
            if (m == "position") out = vec3([&t] { return t.position(); }, [&t](Vec3 v) { t.SetPosition(v); });
            else if (m == "localPosition") out = vec3([&t] { return t.localPosition; }, [&t](Vec3 v) { t.localPosition = v; });
            else if (m == "localScale") out = vec3([&t] { return t.localScale; }, [&t](Vec3 v) { t.localScale = v; });
            else if (m == "eulerAngles")
                out = vec3([&t] { return t.eulerAngles(); }, [&t](Vec3 v) { t.SetEulerAngles(v); }, "angles");
            else if (m == "localEulerAngles")
                out = vec3([&t] { return t.localEulerAngles(); }, [&t](Vec3 v) { t.SetLocalEulerAngles(v); }, "angles");
            else
                return "Transform has no field '" + m + "' (position, localPosition, localScale, eulerAngles, localEulerAngles)";
            return std::nullopt;
        }
        Component* comp = o->GetComponentByName(c.component);
        if (!comp) return "no " + c.component + " on '" + o->path() + "'";
        const FieldInfo* f = comp->type().FindField(c.member);
        if (!f) return c.component + " lists no field '" + c.member + "'";
        out.type = f->type;
        out.get = [comp, f] { return f->get(*comp); };
        // A field without a setter leaves `out.set` empty; wrapping the null function would make
        // the field look writable and fail on the call.
        if (f->set) out.set = [comp, f](const std::string& s) { return f->set(*comp, s); };
        return std::nullopt;
    }

    // nullopt when `expected` cannot be read as the field's type.
    static std::optional<bool> Matches(const std::string& type, const std::string& actual, const std::string& expected) {
        if (type == "float" || type == "Vec2" || type == "Vec3" || type == "Quat" || type == "Color" || type == "angles") {
            auto e = ParseNumbers(expected);
            if (!e || e->empty()) return std::nullopt;
            auto a = ParseNumbers(actual);
            // A different count of numbers is a mismatch and not an error: expecting "1 2" of a
            // Vec3 gives false.
            if (!a || a->size() != e->size()) return false;
            for (size_t i = 0; i < e->size(); ++i) {
                float av = (*a)[i], ev = (*e)[i];
                if (type == "angles") {
                    // Takes the shorter way round the circle: for 359.995 against 0, d is 359.995
                    // and 360 - d is 0.005, which is within the 0.01 allowed.
                    float d = std::fmod(std::fabs(av - ev), 360.0f);
                    if (std::min(d, 360.0f - d) > 1e-2f) return false;
                } else if (!Near(av, ev)) {
                    return false;
                }
            }
            return true;
        }
        if (type == "bool") {
            auto e = ParseBool(expected);
            if (!e) return std::nullopt;
            auto a = ParseBool(actual);
            return a && *a == *e;
        }
        if (type == "int") {
            int e, a;
            if (!ParseInt(expected, e)) return std::nullopt;
            return ParseInt(actual, a) && a == e;
        }
        // Types without a rule above compare as exact text, including case and blanks.
        return actual == expected;
    }

    std::optional<std::string> Execute(const Command& c) {
        switch (c.op) {
            // Rounds up to whole frames; the small subtraction keeps division error from adding
            // one. At 1/60 s, wait 0.5 gives about 30 - 0.0001, hence 30 frames, and wait 0.51
            // gives 30.6, hence 31.
            case Op::Wait: RunFrames(static_cast<int>(std::ceil(c.number / options_.frameDt - 1e-4))); return std::nullopt;
            case Op::Frames: RunFrames(c.count); return std::nullopt;
            case Op::Axis: scripted_.SetAxis(c.name, c.number); return std::nullopt;
            case Op::Hold:
                if (c.key) scripted_.HoldKey(*c.key); else scripted_.HoldButton(c.name);
                return std::nullopt;
            case Op::Release:
                if (c.key) scripted_.ReleaseKey(*c.key); else scripted_.ReleaseButton(c.name);
                return std::nullopt;
            case Op::Press:
                if (c.key) scripted_.PressKey(*c.key); else scripted_.PressButton(c.name);
                return std::nullopt;
            case Op::Click:
                // The lookup is inside the callback, so the object is searched for when the frame
                // starts. Capturing by reference is fine because InFrame does not return before
                // the frame is over.
                return InFrame([&]() -> std::optional<std::string> {
                    GameObject* o = rt_.scene().Find(c.object);
                    if (!o) return "no active object named '" + c.object + "'";
                    auto* b = o->GetComponent<Button>();
                    if (!b) return "click: '" + o->path() + "' has no Button";
                    if (!b->Click()) return "click: the button '" + o->path() + "' is not interactable";
                    return std::nullopt;
                });
            case Op::Type:
                return InFrame([&]() -> std::optional<std::string> {
                    GameObject* o = rt_.scene().Find(c.object);
                    if (!o) return "no active object named '" + c.object + "'";
                    auto* f = o->GetComponent<InputField>();
                    if (!f) return "type: '" + o->path() + "' has no InputField";
                    if (!f->Type(c.text)) return "type: the input field '" + o->path() + "' is not interactable";
                    return std::nullopt;
                });
            case Op::Call: return InFrame([&] { return Call(c); });
            case Op::Set:
                return InFrame([&]() -> std::optional<std::string> {
                    GameObject* o = nullptr;
                    FieldRef f;
                    if (auto why = Field(c, o, f)) return "set: " + *why;
                    // Tested first, since calling an empty std::function throws.
                    if (!f.set) return "set: " + c.component + "." + c.member + " is read-only";
                    if (!f.set(c.text))
                        return "set: '" + c.text + "' is not a valid " + f.type + " for " + c.component + "." + c.member;
                    return std::nullopt;
                });
            // Runs outside a frame, so it reads the state the last frame left behind and lets no
            // time pass.
            case Op::Expect: {
                GameObject* o = nullptr;
                FieldRef f;
                if (auto why = Field(c, o, f)) return "expect failed: " + *why;
                std::string actual = f.get();
                auto ok = Matches(f.type, actual, c.text);
                if (!ok) return "expect: '" + c.text + "' is not a valid " + f.type + " for " + c.component + "." + c.member;
                if (!*ok)
                    return "expect failed: " + c.object + " " + c.component + "." + c.member + " is '" + actual +
                           "', expected '" + c.text + "'";
                return std::nullopt;
            }
            case Op::Pref: {
                Prefs& p = rt_.prefs();
                // The parser has already proved that the text converts, so the results need no
                // check here.
                if (c.prefType == "int") p.SetInt(c.name, std::atoi(c.text.c_str()));
                else if (c.prefType == "float") p.SetFloat(c.name, std::strtof(c.text.c_str(), nullptr));
                else p.SetString(c.name, c.text);
                return std::nullopt;
            }
            case Op::ExpectPref: {
                Prefs& p = rt_.prefs();
                std::string actual;
                bool ok = false;
                // A key that was never stored fails whatever value is expected, even 0 or an empty
                // string; the getters' defaults must not pass for stored data.
                if (!p.HasKey(c.name)) {
                    actual = "absent";
                } else if (c.prefType == "int") {
                    int v = p.GetInt(c.name, INT32_MIN);
                    actual = std::to_string(v);
                    ok = v == std::atoi(c.text.c_str());
                } else if (c.prefType == "float") {
                    // With NAN as the default, Near is false if the getter falls back to it.
                    float v = p.GetFloat(c.name, NAN);
                    actual = detail::FormatField(v);
                    ok = Near(v, std::strtof(c.text.c_str(), nullptr));
                } else {
                    actual = "'" + p.GetString(c.name) + "'";
                    ok = p.GetString(c.name) == c.text;
                }
                if (!ok) return "expect failed: stored " + c.prefType + " '" + c.name + "' is " + actual + ", expected " + c.text;
                return std::nullopt;
            }
            case Op::Load: {
                // Success is read from the load counter: if it has not moved after LoadScene, no
                // scene was loaded.
                int before = rt_.sceneLoads();
                rt_.LoadScene(c.count);
                if (rt_.sceneLoads() == before) return "load: no scene with build index " + std::to_string(c.count);
                return std::nullopt;
            }
            case Op::Focus: Application::Of(rt_).SetFocus(c.flag); return std::nullopt;
            case Op::Log: rt_.log().Info(c.text); return std::nullopt;
        }
        return "unknown command";
    }

    // Converts the words of the line to the parameter types in the method table, then calls the
    // method. Must run inside InFrame's callback, as the method is game code.
    std::optional<std::string> Call(const Command& c) {
        GameObject* o = rt_.scene().Find(c.object);
        if (!o) return "no active object named '" + c.object + "'";
        Component* comp = o->GetComponentByName(c.component);
        if (!comp) return "call: no " + c.component + " on '" + o->path() + "'";
        const MethodInfo* m = comp->type().FindMethod(c.member);
        if (!m) return "call: " + c.component + " lists no method '" + c.member + "' in its method table";
        std::string sig;
        for (size_t i = 0; i < m->params.size(); ++i) sig += std::string(i ? ", " : "") + ToString(m->params[i]);
        auto bad = [&] { return "call: " + c.component + "." + c.member + " takes (" + sig + ")"; };
        Args args;
        size_t next = 0;
        // `next` counts consumed words, not parameters, because a Vec3 takes three: for (Vec3,
        // Int) the words 1 2 3 7 move it from 0 to 3 to 4.
        for (ValueType t : m->params) {
            if (t == ValueType::Vec3) {
                float x, y, z;
                if (next + 3 > c.args.size() || !ParseFloat(c.args[next], x) || !ParseFloat(c.args[next + 1], y) ||
                    !ParseFloat(c.args[next + 2], z))
                    return bad();
                args.emplace_back(Vec3(x, y, z));
                next += 3;
                continue;
            }
            if (next >= c.args.size()) return bad();
            const std::string& a = c.args[next++];
            if (t == ValueType::Int) {
                int v;
                if (!ParseInt(a, v)) return bad();
                args.emplace_back(v);
            } else if (t == ValueType::Float) {
                float v;
                if (!ParseFloat(a, v)) return bad();
                args.emplace_back(v);
            } else {
                // Parameter types other than Vec3, Int and Float receive the word as text.
                args.emplace_back(a);
            }
        }
        // Surplus words are refused instead of being dropped silently.
        if (next != c.args.size()) return bad();
        if (!comp->CallMethod(c.member, args)) return bad();
        return std::nullopt;
    }

    // Runs `act` at the start of one frame; returns its error, if any.
    std::optional<std::string> InFrame(std::function<std::optional<std::string>()> act) {
        // The service is added on first use and found again later, so one instance serves all
        // scripts run on this runtime.
        auto* step = rt_.GetService<FrameAction>();
        if (!step) step = &rt_.AddService<FrameAction>();
        std::optional<std::string> result;
        // The callback refers to locals of this call and must not outlive it.
        step->action = [&] { result = act(); };
        Frame();
        // A leftover action means that BeginFrame was not reached. It is cleared so that a later
        // frame cannot run it with dangling references.
        if (step->action) {
            step->action = nullptr;
            return std::string("the frame did not run");
        }
        return result;
    }

    Runtime& rt_;
    std::string name_;
    // A copy, so the temporary options some callers pass may end before the runner does.
    ScriptOptions options_;
    std::chrono::steady_clock::time_point paceStart_{};
    uint64_t pacedFrames_ = 0;
    // Must stay declared before `scripted_`: members are initialised in declaration order, and the
    // constructor gets `scripted_` from `input_`.
    Input& input_;
    ScriptedInput& scripted_;
};

}  // namespace

bool RunScriptText(Runtime& runtime, const std::string& text, const std::string& name, std::string* error,
                   const ScriptOptions& options) {
    // Each run has its own Runner, so the real-time pacing starts anew.
    Runner runner(runtime, name, options);
    return runner.Run(text, error);
}

bool CheckScript(Runtime& runtime, const std::string& text, const std::string& name, std::string* error) {
    Runner runner(runtime, name, ScriptOptions{});
    return runner.Run(text, error, true);
}

bool RunScript(Runtime& runtime, const std::string& path, const ScriptOptions& options, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::string msg = path + ": cannot open the script";
        if (error) *error = msg; else runtime.log().Error(msg);
        return false;
    }
    // An empty file gives empty text, which has no commands and therefore counts as a successful
    // script.
    std::ostringstream text;
    text << in.rdbuf();
    return RunScriptText(runtime, text.str(), path, error, options);
}

bool RunScript(Runtime& runtime, const std::string& path, std::string* error) {
    return RunScript(runtime, path, ScriptOptions{}, error);
}

}  // namespace sc
