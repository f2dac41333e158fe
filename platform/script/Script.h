#pragma once
// Scenario scripts: drive a device from a text file, one command a line, and check what
// happened. `strikecell --headless --script FILE` runs one and exits non-zero when it
// fails; end-to-end tests are such scripts.
//
//   # comments and blank lines are skipped
//   wait SECONDS                  run frames of the frame time until that much time passed
//   frames N                      run N frames
//   axis NAME VALUE               hold an input axis at VALUE until changed (axis Mouse X 0.5)
//   hold NAME / release NAME      hold or let go of a button ("Fire1") or key ("E", "1", "Escape")
//   press NAME                    tap a button or key: down for the next frame only
//   click OBJECT                  press the Button on OBJECT
//   type OBJECT TEXT              type TEXT into the InputField on OBJECT and finish editing
//   call OBJECT COMPONENT.METHOD [ARGS...]   run a method of the method table
//   set OBJECT COMPONENT.FIELD VALUE         write a field of the field list
//   expect OBJECT COMPONENT.FIELD VALUE      compare a field (floats with a small tolerance)
//   pref int|float|string KEY VALUE          write the key-value store
//   expectpref int|float|string KEY VALUE    compare a stored value
//   load INDEX                    load a scene by build index
//   focus on|off                  the application gains or loses the focus
//   log TEXT                      write TEXT to the device's log
//
// OBJECT is a name or a path "a/b" of an active object (quote names with spaces: "Buy
// Button"). COMPONENT may also be "GameObject" (fields active, activeInHierarchy, name,
// tag, layer; these find inactive objects too) or "Transform" (position, localPosition,
// localScale, eulerAngles, localEulerAngles). A failed check, an unknown command, a bad
// argument or a missing object stops the run with "FILE:LINE: message". A script that
// makes the application quit ends there, successfully.
//
// click, type, call and set run game code, so they happen as a player's tap does: at the
// start of a frame, which then runs to its end (one frame passes; a scene they load is
// there for the next line). The other commands act between frames and take no time.
#include <string>

namespace sc {

class Runtime;

struct ScriptOptions {
    /// Real time of one frame, in seconds.
    float frameDt = 1.0f / 60.0f;
    /// Each frame also waits for its share of wall-clock time, so that a script's waits
    /// leave a real network time to answer.
    bool realtime = false;
};

/// Runs the script file at `path` at 1/60 s frames. Returns false on failure, with the
/// reason in `*error` ("path:line: message"; logged as an error when `error` is null).
bool RunScript(sc::Runtime& runtime, const std::string& path, std::string* error);
bool RunScript(sc::Runtime& runtime, const std::string& path, const ScriptOptions& options, std::string* error);
/// Runs script text; `name` stands for the file in messages.
bool RunScriptText(sc::Runtime& runtime, const std::string& text, const std::string& name, std::string* error,
                   const ScriptOptions& options = {});

/// Reads script text without running it: unknown commands, bad arguments and names of
/// axes, buttons and keys the device's Input does not know fail as they would in a run.
/// Objects are not looked up.
bool CheckScript(sc::Runtime& runtime, const std::string& text, const std::string& name, std::string* error);

}  // namespace sc
