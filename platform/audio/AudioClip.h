#pragma once
// Sound clips as the device knows them: a name and a length. The samples belong to the
// output (the desktop client loads them by name); headless devices never need them.
#include <memory>
#include <string>

namespace sc {

struct AudioClip {
    std::string name{};
    /// Seconds at pitch 1.
    float length = 0;
    int frequency = 44100;
    int channels = 1;
};

/// Clips are shared and never change once in the library.
using AudioClipRef = std::shared_ptr<const AudioClip>;

/// A named output with a volume; a group's volume multiplies its parent's. Owned by the
/// device (Audio), shared by the emitters that send to it.
struct AudioMixerGroup {
    std::string name{};
    float volume = 1;
    bool mute = false;
    std::shared_ptr<AudioMixerGroup> parent{};

    /// Product of the volumes up the chain; 0 when any of them is muted.
    float effectiveVolume() const;
};

}  // namespace sc
