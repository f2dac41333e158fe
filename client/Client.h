#pragma once
// The desktop client of one device: its window's drawing, input and sound installed on
// the device's seams (the draw-list output, an input source, the audio output), and the
// F3 diagnostics.
#include <memory>
#include <string>

#include "client/sdl/Desktop.h"
#include "platform/app/Service.h"

namespace sc {
class Runtime;
class Scene;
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

// ---- the bot client (`strikecell --headless --bot`) ----
// A whole client that plays by itself. It goes through the menu into a room (quick play, or
// the room of a code), lets the bots' brain drive its own body, plays the mission, writes
// one result line per mission to the log, goes back to the menu and again, until it has
// played its missions or is told to stop. The soak (scripts/soak) compares the result lines
// of a room's peers.
struct BotClientSettings {
    /// The nickname shown to the room (empty: "Bot").
    std::string name;
    /// "asia", "us" or "eu"; empty: the configured default.
    std::string region;
    /// A five-digit room code; empty: quick play.
    std::string room;
    /// Missions to play before quitting; < 0: until stopped.
    int missions = -1;
    /// The host starts once the room is full, or after this long in the lobby (seconds).
    float lobbySeconds = 20;
    /// A mission with no end after this long is left (seconds of game time).
    float missionSeconds = 900;
    /// A mission scene that is not in a room after this long goes back to the menu.
    float connectSeconds = 30;
};

/// The room property through which a room's peers name the mission they played together
/// in their result lines: the host's nickname and mission count, set in the lobby.
inline constexpr const char* kRoomTagProperty = "botRoomTag";

/// The result line of a mission, as the bot client logs it:
/// "bot-result mission=3 room=alpha#3 map=4 result=won kills=20 bags=0".
std::string ResultLine(int mission, const std::string& room, int map, bool won, int kills, int bags);

class BotPilot final : public sc::Service {
public:
    BotPilot(sc::Runtime& runtime, BotClientSettings settings);
    void BeginFrame() override;
    void OnSceneLoaded(sc::Scene& scene) override;

    int missionsPlayed() const { return played_; }

private:
    void InMenu();
    void InMission();
    void Leave(const char* why);

    sc::Runtime& rt_;
    BotClientSettings s_;
    int played_ = 0;
    float sceneSeconds_ = 0;   // since the current scene loaded (game time)
    float lobbySeconds_ = 0;   // since this peer was in the lobby with its body
    float endSeconds_ = -1;    // since the finish screen showed; < 0: not yet
    float leaveTurn_ = 0;      // this peer's wait after the others' first, by its place at the end
    bool leaving_ = false;
    bool reported_ = false;
    bool started_ = false;     // this mission's start was seen
    bool walkedIn_ = false;    // this host has gone into the start zone
    int framesInScene_ = 0;
};

/// Adds the bot client to a device whose game is registered, before its first scene loads.
BotPilot& InstallBotClient(sc::Runtime& runtime, const BotClientSettings& settings);

}  // namespace strikecell
