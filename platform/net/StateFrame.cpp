#include "platform/net/StateFrame.h"

#include <algorithm>
#include <utility>

#include "platform/net/NetSync.h"
#include "platform/net/NetTypes.h"
#include "platform/net/NetView.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace sc {

namespace {

// A byte from the part's type name (FNV-1a folded): the same on every peer, and parts of
// one object rarely share it.
uint8_t SectionTag(const Component& c) {
    uint32_t h = 2166136261u;
    for (char ch : c.typeName()) h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
    return static_cast<uint8_t>(h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24));
}

void CollectSynced(GameObject& o, bool isRoot, std::vector<SyncParts::Part>& out) {
    if (!isRoot && o.GetComponent<NetView>()) return;
    for (auto& c : o.components())
        if (auto* s = dynamic_cast<NetSynced*>(c.get()); s && !c->destroyed()) out.push_back({c.get(), s, SectionTag(*c)});
    for (Transform* child : o.transform().children()) CollectSynced(child->gameObject(), false, out);
}

}  // namespace

const std::vector<SyncParts::Part>& SyncParts::Of(GameObject& root) {
    const uint64_t version = root.shapeVersion();
    if (version != version_ || &root != root_) {
        parts_.clear();
        CollectSynced(root, true, parts_);
        version_ = version;
        root_ = &root;
    }
    return parts_;
}

std::vector<uint8_t> WriteStateFrame(GameObject& root, SyncParts& cache,
                                     const std::function<void(const std::string&)>& skipped) {
    std::vector<uint8_t> out;
    for (const SyncParts::Part& p : cache.Of(root)) {
        const size_t start = out.size();
        const size_t room = std::min<size_t>(255, netlimits::kMaxSyncPayload - std::min(start + 2, netlimits::kMaxSyncPayload));
        const size_t need = p.synced->MeasureSync();
        if (need == 0 || need > room) {
            skipped("net: " + p.component->typeName() + " on '" + p.component->gameObject().name + "' " +
                    (need == 0 ? "holds a value out of its sync range" : "writes more sync state than fits") +
                    "; not synced");
            continue;
        }
        out.push_back(p.tag);
        out.push_back(static_cast<uint8_t>(need));
        wire::WriteStream w(out);
        if (!p.synced->WriteSync(w) || out.size() - start - 2 != need) out.resize(start);  // measure and write disagree
    }
    return out;
}

void ReadStateFrame(GameObject& root, SyncParts& cache, std::span<const uint8_t> frame, bool first,
                    const std::function<void(const std::string&)>& malformed) {
    const std::vector<SyncParts::Part>& parts = cache.Of(root);
    size_t pos = 0, next = 0;  // next: this copy's first part no section has reached yet
    while (pos < frame.size()) {
        if (pos + 2 > frame.size()) return malformed("a section header is cut short");
        const uint8_t tag = frame[pos], len = frame[pos + 1];
        if (pos + 2 + len > frame.size()) return malformed("a section is cut short");
        // Parts passed over are ones the owner did not write; a section that no part left
        // matches is of a part this copy does not have, and is skipped.
        size_t j = next;
        while (j < parts.size() && parts[j].tag != tag) ++j;
        if (j < parts.size()) {
            wire::ReadStream r(frame.subspan(pos + 2, len));
            if (!parts[j].synced->ReadSync(r, first))
                malformed(parts[j].component->typeName() + " state out of range, not finite, or of the wrong size");
            next = j + 1;
        }
        pos += 2 + len;
    }
}

bool SyncSeqNewer(uint32_t a, uint32_t b) { return a != b && ((a - b) & 0xFFFF) < 0x8000; }

}  // namespace sc
