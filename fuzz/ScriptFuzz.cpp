// The scenario script reader (platform/script): any text is read through without running
// it, against a device with the game's input, and either passes or fails with a message
// that names the script and a line.
#include <string>

#include "FuzzKit.h"
#include "platform/app/Runtime.h"
#include "platform/input/Input.h"
#include "platform/input/TouchControls.h"
#include "platform/script/Script.h"

using namespace sc;
using sc::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Runtime rt;
    rt.log().SetSink([](LogLevel, std::string_view) {});
    Input& input = rt.AddService<Input>(rt);
    TouchControlsSource::Of(input, rt);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!CheckScript(rt, text, "fuzz.script", &error))
        Check(error.rfind("fuzz.script:", 0) == 0, "a script failure that does not name the script and line");
    return 0;
}
