#pragma once
// The frame of one networked object's synced state, as it travels in a Sync entry. The
// object's synced parts (NetSynced components of the view's object and of descendants up
// to, not into, objects with a NetView of their own) each get one section, in a fixed
// order: a tag byte saying which part, a length byte, then what the part's serialize
// routine wrote (platform/net/Stream.h). Copies that differ by a part (one destroyed on
// one copy, one added on another) still agree on the parts they share: a reader passes
// over its own parts the frame does not hold and skips sections of parts it lacks.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace sc {

class Component;
class GameObject;
class NetSynced;

/// The synced parts of one view's object with their section tags, found by walking its
/// subtree once and kept until the subtree's shape changes (a component or an object added,
/// removed or re-parented in it), so that a frame costs no search of the tree.
class SyncParts {
public:
    struct Part {
        Component* component;
        NetSynced* synced;
        uint8_t tag;
    };
    /// The parts of `root`'s subtree as the scene stands now.
    const std::vector<Part>& Of(GameObject& root);

private:
    uint64_t version_ = ~uint64_t{0};
    const GameObject* root_ = nullptr;
    std::vector<Part> parts_;
};

/// Encodes the state of `root`'s synced parts. A part whose value is out of its sync range,
/// or that writes more than fits, is left out and reported to `skipped` (the whole line to
/// log); the rest still travel. Empty when nothing is synced.
std::vector<uint8_t> WriteStateFrame(GameObject& root, SyncParts& parts,
                                     const std::function<void(const std::string&)>& skipped);

/// Decodes `frame` into `root`'s synced parts; `first` is the first frame this copy
/// receives (snap rather than smooth). Each section dropped (cut short, out of range, not
/// finite) is reported to `malformed` with why, and the next section still applies; a cut
/// header or section ends the frame.
void ReadStateFrame(GameObject& root, SyncParts& parts, std::span<const uint8_t> frame, bool first,
                    const std::function<void(const std::string&)>& malformed);

/// Sync sequence numbers wrap at 16 bits: `a` is newer than `b` if it is ahead by less
/// than half the range.
bool SyncSeqNewer(uint32_t a, uint32_t b);

}  // namespace sc
