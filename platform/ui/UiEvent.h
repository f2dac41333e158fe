#pragma once
// What a control does when used: a list of calls, run in the order added. A call is
// either bound by name — an object, a component type name and a method of that
// component's method table, as scene data binds it — or a function.
//
//   button.onClick.AddCall(settingsObject, "Settings", "SaveHUD");
//   slider.onValueChanged.AddCall(settingsObject, "Settings", "ChangeTransparecy");
//   field.onEndEdit.AddListener([&](const sc::Args& a) { ... });
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/scene/Value.h"

namespace sc {

class Scene;

class UiEvent {
public:
    /// A call of `component.method` on `target`, looked up by name when the event fires
    /// (a target destroyed since is logged and skipped). With `fixedArgs` the method gets
    /// them; without, it gets the event's value (a slider's value, a field's text) when
    /// its parameters take it, else no arguments.
    void AddCall(const GameObject& target, std::string component, std::string method, Args fixedArgs = {});
    void AddListener(std::function<void()> fn);
    /// Receives the event's value (empty for a click).
    void AddListener(std::function<void(const Args&)> fn);
    void RemoveAllListeners() { calls_.clear(); }
    size_t size() const { return calls_.size(); }
    bool empty() const { return calls_.empty(); }

    /// Runs every call; `owner` names the control in log lines. Returns how many ran.
    int Invoke(Scene& scene, const Args& value, const std::string& owner) const;

    struct Call {
        ObjectId target;
        std::string component;
        std::string method;
        Args fixedArgs;
        bool hasFixedArgs = false;
        std::function<void(const Args&)> fn;
    };
    const std::vector<Call>& calls() const { return calls_; }

private:
    std::vector<Call> calls_;
};

}  // namespace sc
