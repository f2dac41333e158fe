#pragma once
// The desktop client of one device: its window's drawing, input and sound installed on
// the device's seams (the draw-list output, an input source, the audio output), and the
// F3 diagnostics.
#include <memory>
#include <string>

#include "client/sdl/Desktop.h"

namespace sc {
class Runtime;
}

namespace strikecell {

class GlOutput;
class SdlAudioOutput;

class Client {
public:
    /// Installs the client on `runtime` (before its first scene loads). Null, with the
    /// reason, when the window's OpenGL cannot draw.
    static std::unique_ptr<Client> Install(sc::Runtime& runtime, Window& window, const WindowSettings& settings,
                                           std::string* error);
    ~Client();

    /// After the first scene is built: every clip the game named gets its sound.
    void SceneReady();
    bool SaveScreenshot(const std::string& path, std::string* error) const;

    GlOutput& output() const { return *output_; }
    DesktopInput& input() const { return *input_; }

private:
    Client(sc::Runtime& runtime) : rt_(runtime) {}
    sc::Runtime& rt_;
    GlOutput* output_ = nullptr;        // owned by the device's Rendering
    DesktopInput* input_ = nullptr;     // owned by the device's Input
    SdlAudioOutput* audio_ = nullptr;   // owned by the device's Audio; null when silent
};

/// Where the interface font is (Debian's fonts-dejavu-core), overridable by the
/// configuration's "client.font".
std::string FontPath(sc::Runtime& runtime);

}  // namespace strikecell
