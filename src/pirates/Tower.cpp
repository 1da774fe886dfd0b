#include "pirates/Tower.h"

#include <algorithm>
#include <string_view>

#include "game/Messages.h"
#include "game/Session.h"
#include "pirates/NPCBase.h"
#include "pirates/NPCBugger.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/physics/Physics2D.h"

TH_COMPONENT(Tower) {
    type.field("fireEffect", &Tower::fireEffect)
        .field("cannon", &Tower::cannon)
        .field("cannonNozzle", &Tower::cannonNozzle)
        .field("range", &Tower::range)
        .field("gunType", &Tower::gunType)
        .field("gunTypeFireRates", &Tower::gunTypeFireRates)
        .atLeast(0)
        .unit("s")
        .field("fireTime", &Tower::fireTime)
        .field("treasure", &Tower::treasure)
        .method("FireCannon", &Tower::FireCannon);
}

namespace {

/// The first descendant named `name`, depth first: the nozzle may sit on the
/// cannon so that it turns with it.
th::GameObject* findDescendant(const th::GameObject& parent, std::string_view name) {
    for (th::GameObject* child : parent.children()) {
        if (child->name == name) return child;
    }
    for (th::GameObject* child : parent.children()) {
        if (th::GameObject* found = findDescendant(*child, name)) return found;
    }
    return nullptr;
}

/// Chance of a shot to miss.
constexpr float kMissChance = 0.05f;

}  // namespace

void Tower::start() {
    if (!cannon) cannon = findDescendant(*gameObject(), "Cannon");
    if (!cannonNozzle) cannonNozzle = findDescendant(*gameObject(), "Nozzle");
    if (!range) range = findDescendant(*gameObject(), "Range");
    if (!treasure) treasure = game::currentGoal();
}

bool Tower::canFire() const {
    const auto gun = static_cast<std::size_t>(gunType);
    // A gun value from damaged data reloads like the default gun.
    const float reload = gun < gunTypeFireRates.size() ? gunTypeFireRates[gun]
                                                       : gunTypeFireRates[static_cast<std::size_t>(Gun::Default)];
    return th::Time::levelTime() > fireTime + reload;
}

bool Tower::posInRange(th::Vec2 pos) const {
    const th::GameObject* r = range.get();
    const th::Collider2D* shape = r ? r->getComponent<th::Collider2D>() : nullptr;
    return shape && shape->overlapPoint(pos);
}

NPCBase* Tower::chooseTarget() const {
    const th::GameObject* goal = treasure.get();
    NPCBase* best = nullptr;
    float bestDistance = 0;
    for (const th::Ref<NPCBase>& entry : inRange) {
        NPCBase* npc = entry.get();
        if (!npc || !(npc->hitpoints > 0)) continue;
        // A pirate already hit in this step would ignore the shot. Towers of
        // one kind reload alike and fire in the same steps, so without this
        // all of them shot the same pirate and all but one shot were lost
        // (six long-range towers did the work of one).
        if (const auto* boat = dynamic_cast<const NPCBugger*>(npc); boat && !boat->takesShotNow()) continue;
        const th::Vec3 at = npc->transform().position();
        if (!posInRange(at.xy())) continue;
        const float d = goal ? th::distance(at, goal->transform().position()) : 0.0f;
        // Strictly nearer replaces: among equals the one listed first stays.
        if (!best || bestDistance > d) {
            best = npc;
            bestDistance = d;
        }
    }
    return best;
}

void Tower::fixedUpdate() {
    // Level time stands still outside play, so a tower that had reloaded
    // would otherwise fire once into a paused or finished game.
    if (!game::playing()) return;
    if (!canFire() || inRange.empty()) return;
    const th::Ref<NPCBase> target = chooseTarget();
    if (!target) return;
    FireCannon();
    if (th::Random::value() >= kMissChance && target) {
        th::sendMessage(target->gameObject(), msg::MouseClick, {}, th::SendMode::DontRequireReceiver);
    }
}

void Tower::FireCannon() {
    fireTime = th::Time::levelTime();
    th::GameObject* nozzle = cannonNozzle.get();
    if (!fireEffect || !nozzle) return;
    const th::Quat turn = th::Quat::euler(0, 0, th::EffectRandom::range(0.0f, 360.0f));
    th::instantiate(fireEffect, nozzle->transform().position(), turn, &nozzle->transform());
}

void Tower::onTriggerStay2D(th::Collider2D& other) {
    th::GameObject* object = other.gameObject();
    NPCBase* npc = object ? object->getComponent<NPCBase>() : nullptr;
    if (!npc || !posInRange(object->transform().position().xy())) return;
    if (std::find(inRange.begin(), inRange.end(), th::Ref<NPCBase>(npc)) == inRange.end()) inRange.emplace_back(npc);
}

void Tower::onTriggerExit2D(th::Collider2D& other) {
    th::GameObject* object = other.gameObject();
    NPCBase* npc = object ? object->getComponent<NPCBase>() : nullptr;
    if (!npc) return;
    // Entries of NPCs already gone count for nothing; they leave with it.
    const th::Ref<NPCBase> leaving(npc);
    std::erase_if(inRange, [&](const th::Ref<NPCBase>& e) { return e == leaving || !e; });
}
