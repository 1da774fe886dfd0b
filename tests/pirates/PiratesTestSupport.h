// Shared fixture of the pirate tests: an engine with a fixed step of 0.02 s
// run one fixed step per frame, and helpers to build objects and templates.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../platform/core/CoreTestSupport.h"
#include "game/GameTypes.h"
#include "level/GameManager.h"
#include "level/LevelSettings.h"
#include "level/PlayerController.h"
#include "pirates/NPCBugger.h"
#include "pirates/TarnholdLevel.h"
#include "platform/anim/AnimationSet.h"
#include "platform/anim/Animator.h"
#include "platform/core/Clock.h"
#include "platform/core/Template.h"
#include "platform/core/World.h"
#include "platform/draw/Sprite.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/draw/WorldText.h"
#include "platform/physics/Physics2D.h"

namespace pirates_test {

class PirateTest : public th::test::EngineTest {
protected:
    static constexpr double kStep = 0.02;  // fixed step and frame step, seconds

    /// One frame of kStep: starts new components, then one fixed step.
    void step() { frame(kStep); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }
    /// Steps until `done` holds (checked after each frame), at most `limit`
    /// frames; returns the level time of that frame, or -1.
    float stepUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            step();
            if (done()) return th::Time::levelTime();
        }
        return -1;
    }
    /// A template from JSON text, kept alive by the fixture.
    const th::Template* makeTemplate(const std::string& json, const std::string& name = "test") {
        std::string error;
        auto t = th::Template::fromJson(th::Json::parse(json), name, &error);
        EXPECT_TRUE(t) << error;
        templates_.push_back(std::move(t));
        return templates_.back().get();
    }
    th::GameObject* make(const std::string& name, th::Vec3 position = {}) {
        th::GameObject* o = th::world().create(name);
        o->transform().setPosition(position);
        return o;
    }

    /// A level to play in: the player, the game manager (set to Playing)
    /// and level settings of `type`. Runs one frame.
    void makeLevel(LevelType type = LevelType::Corvane) {
        th::GameObject* p = make("Player");
        player = p->addComponent<PlayerController>();
        th::GameObject* gmObject = make("GameManager");
        gameManager = gmObject->addComponent<GameManager>();
        settings = make("LevelSettings")->addComponent<LevelSettings>();
        settings->levelType = type;
        step();
        gameManager->SetMode(GameMode::Playing);
    }
    /// A pirate at `at` sailing to `target` (none: it wanders), initialised
    /// by one frame.
    NPCBugger* makePirate(th::Vec3 at, th::GameObject* target = nullptr) {
        th::GameObject* o = make("Pirate", at);
        addAnimator(o);
        auto* pirate = o->addComponent<NPCBugger>();
        pirate->target = target;
        step();
        return pirate;
    }
    /// An object at `at` with a world text and an effect of type Fx.
    template <class Fx>
    Fx* textEffect(th::Vec3 at = {}) {
        th::GameObject* o = make("Effect", at);
        o->addComponent<th::WorldText>();
        return o->addComponent<Fx>();
    }
    /// An animation set like the boats': "Idle", "Move", "Stagger" (one-shot
    /// of 0.2 s back to Idle) and "Die" + each heading, frames without pictures.
    const th::AnimationSet* boatAnimations() {
        if (!boatSet_) {
            boatSet_ = std::make_unique<th::AnimationSet>();
            boatSet_->name = "TestBoat";
            for (const char* dir : th::EnumNames<NPCDirection>::names) {
                const std::string d = dir;
                boatSet_->states.push_back({"Idle" + d, {nullptr, nullptr}, 10, true, "", 1, ""});
                boatSet_->states.push_back({"Move" + d, {nullptr, nullptr}, 10, true, "", 1, ""});
                boatSet_->states.push_back({"Stagger" + d, {nullptr, nullptr}, 10, false, "Idle" + d, 1, ""});
                boatSet_->states.push_back({"Die" + d, {nullptr, nullptr}, 10, false, "", 1, ""});
            }
            boatSet_->defaultState = "IdleWest";
        }
        return boatSet_.get();
    }
    /// Gives `o` an animation controller running boatAnimations().
    th::Animator* addAnimator(th::GameObject* o) {
        // Awake reads the controller, so it is set while the object is inactive.
        const bool wasActive = o->activeSelf();
        o->setActive(false);
        auto* animator = o->addComponent<th::Animator>();
        animator->controller = boatAnimations();
        o->setActive(wasActive);
        return animator;
    }
    /// Sends one shot to the pirate, as the player's cannons do.
    void shoot(NPCBugger* pirate) { th::world().sendMessage(pirate->gameObject(), "MouseClick"); }

    PlayerController* player = nullptr;
    GameManager* gameManager = nullptr;
    LevelSettings* settings = nullptr;

private:
    std::vector<std::unique_ptr<th::Template>> templates_;
    std::unique_ptr<th::AnimationSet> boatSet_;
};

/// A defence map to build: drawn boundaries, obstacles and the map itself.
class MapTest : public PirateTest {
protected:
    /// A sprite of w x h world units (100 pixels per unit), pivot in the middle.
    const th::Sprite* sprite(float w, float h) {
        auto s = std::make_unique<th::Sprite>();
        s->name = "Test/Box";
        s->rect = {0, 0, static_cast<int>(w * 100), static_cast<int>(h * 100)};
        sprites_.push_back(std::move(s));
        return sprites_.back().get();
    }
    th::GameObject* drawn(const std::string& name, th::Vec3 at, float w, float h, th::GameObject* parent = nullptr) {
        th::GameObject* o = th::world().create(name, parent);
        o->transform().setPosition(at);
        o->addComponent<th::SpriteRenderer>()->sprite = sprite(w, h);
        return o;
    }
    th::GameObject* rock(th::Vec2 centre, th::Vec2 size, int layer = 11) {
        th::GameObject* o = make("Rock", {centre.x, centre.y, 0});
        o->setLayer(layer);
        o->addComponent<th::BoxCollider2D>()->size = size;
        return o;
    }
    /// A map over `boundary` with `size` cells a side, markers under
    /// `markers`; built by one frame.
    TarnholdLevel* makeMap(th::GameObject* boundary, int size) {
        th::GameObject* o = make("Map");
        o->tag = "PathFinder";
        markers = make("Markers");
        auto* map = o->addComponent<TarnholdLevel>();
        map->mapBoundary = boundary;
        map->mapSize = size;
        map->debugParent = markers;
        map->debugPrefab = makeTemplate(R"({ "name": "Blocked" })", "marker");
        th::Physics2D::syncTransforms();
        step();
        return map;
    }
    th::GameObject* markers = nullptr;

private:
    std::vector<std::unique_ptr<th::Sprite>> sprites_;
};

}  // namespace pirates_test
