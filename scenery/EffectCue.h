#pragma once
// Plays a pooled look (scenery/EffectPool.h) where its object starts: what the blast and
// flash templates show. The template keeps its own sound and lifetime; the look is the
// pool's, so an explosion instantiates one small object instead of its pieces.
#include <string>

#include "platform/scene/Component.h"

namespace game {

class EffectCue : public sc::Component {
    SC_COMPONENT(EffectCue)
public:
    /// "blast": flash, fireball, lingering smoke and debris; "flash": a flash's burst;
    /// "muzzle": a muzzle flash along the object's forward axis.
    std::string look = "blast";
    float size = 1;  // metres: the blast's radius, the burst's width

    void Start() override;
    static void Reflect(sc::TypeBuilder<EffectCue>& t) {
        t.field("look", &EffectCue::look).field("size", &EffectCue::size, sc::Range{0.01, 50});
    }
};

}  // namespace game
