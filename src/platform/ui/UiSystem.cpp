/*
 * Flattens the shown canvases into one list of placed objects, which drawing, hit testing and key
 * handling then walk. Layout sorts the root canvases and descends through their children parent
 * first, so list order is drawing order: drawing goes forwards, hit testing backwards. Input turns
 * touches and the mouse into calls of one pointer routine, which finds the hit object and sends
 * events to it or to handlers above it. Layout must run before input and drawing, as both read the
 * list it left. Component lookups are cached per structure version, while nodes, hover lists and
 * the selection hold handles that are checked for null before use.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/draw/DrawList.h"
#include "platform/draw/Font.h"
#include "platform/draw/InstanceList.h"
#include "platform/draw/MediaSystem.h"
#include "platform/draw/Screen.h"
#include "platform/draw/TextRasterizer.h"
#include "platform/input/Input.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiGraphic.h"

namespace th {
namespace {

// Dividing by the parent's scale cancels it, so the canvas ends up at its own factor: with a
// factor of 2 under a parent scaled 0.5, the local scale is 4 and 4 * 0.5 gives 2 again.
void placeRoot(Canvas& c) {
    Transform& t = c.transform();
    float s = c.scaleFactor();
    Vec3 ps{1, 1, 1};
    if (Transform* p = t.parent()) ps = p->lossyScale();
    // A parent scale of about zero counts as 1, which avoids a division by zero.
    auto safe = [](float v) { return std::abs(v) > 1e-6f ? v : 1.0f; };
    t.setRotation(Quat::identity());
    t.setLocalScale({s / safe(ps.x), s / safe(ps.y), 1 / safe(ps.z)});
    t.setPosition({static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f, 0});
}

// A control must also be interactable; other handlers need only be active and enabled.
bool takesEvents(Component& c) {
    if (!c.isActiveAndEnabled()) return false;
    if (auto* s = dynamic_cast<Selectable*>(&c)) return s->interactable;
    return true;
}

// Calls `f` on the object's pointer handlers in component order; a null object gets nothing.
template <class F>
void sendTo(GameObject* o, F&& f) {
    if (!o) return;
    // Handlers may add or remove components; walk a snapshot of handles.
    std::vector<Ref<Component>> comps;
    for (const auto& c : o->components()) {
        if (dynamic_cast<PointerHandler*>(c.get())) comps.emplace_back(c.get());
    }
    for (auto& ref : comps) {
        Component* c = ref.get();
        // Asked again for each handler, because one called earlier in this loop may have removed
        // or disabled this component.
        if (!c || !takesEvents(*c)) continue;
        f(*dynamic_cast<PointerHandler*>(c));
    }
}

// Does not ask whether the handler is enabled. A disabled button therefore still takes its place
// in the chain and absorbs the press, which sendTo() then withholds, instead of letting it fall
// through to a handler above.
bool hasHandler(const GameObject& o) {
    for (const auto& c : o.components()) {
        if (dynamic_cast<PointerHandler*>(c.get())) return true;
    }
    return false;
}

// Writes the local poses of `t` and, with `parents`, of all its parents into
// `poses`; returns whether they equal what it held.
bool samePoses(const Transform& t, bool parents, std::vector<float>& poses) {
    std::size_t n = 0;
    bool same = true;
    for (const Transform* at = &t; at; at = parents ? at->parent() : nullptr) {
        const Vec3 p = at->localPosition(), s = at->localScale();
        const Quat q = at->localRotation();
        for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}) {
            if (n < poses.size()) {
                same = same && poses[n] == v;
                poses[n] = v;
            } else {
                same = false;
                poses.push_back(v);
            }
            ++n;
        }
    }
    // Fewer values than last time is a change too: with 20 held and 10 written, the first 10 may
    // match although a parent is gone.
    if (n != poses.size()) same = false;
    poses.resize(n);
    return same;
}

bool contains(const std::vector<Ref<GameObject>>& v, const Ref<GameObject>& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

// The climb overwrites `root` at each canvas it meets, so the topmost one wins over nested ones.
// Without a canvas nothing happens.
void placeCanvasOf(GameObject& object) {
    Canvas* root = nullptr;
    for (GameObject* o = &object; o; o = o->parent()) {
        if (auto* c = o->getComponent<Canvas>()) root = c;
    }
    if (root) placeRoot(*root);
}

// The size arguments are not read; placeRoot() takes the size from Screen.
void UiSystem::layout(int, int) {
    nodes_.clear();
    ++layoutPass_;
    std::vector<Canvas*> roots;
    for (Canvas* c : InstanceList<Canvas>::instance().items()) {
        if (!c->gameObject() || c->gameObject()->destroyPending() || !c->isActiveAndEnabled()) continue;
        // Nested canvases are reached through their root's children in layoutNode().
        if (c->rootCanvas() == c) roots.push_back(c);
    }
    // The serial breaks ties, since std::sort alone may reorder canvases of equal sortingOrder
    // from frame to frame.
    std::sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) {
        return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->serial() < b->serial();
    });
    for (Canvas* c : roots) {
        placeRoot(*c);
        GameObject& o = *c->gameObject();
        float s = c->scaleFactor();
        UiRect rect = uiRectOf(o);
        Parts& parts = partsOf(o);
        // samePoses() comes first because it also stores the poses, and || would skip it after a
        // true operand. It also catches a new entry in the very first pass, where 0 + 1 equals the
        // pass number but the empty pose list counts as changed.
        const bool moved = !samePoses(o.transform(), true, parts.poses) || parts.placedInPass + 1 != layoutPass_;
        if (moved) parts.toScreen = uiToScreen(o);
        parts.placedInPass = layoutPass_;
        nodes_.push_back({&o, rect, parts.toScreen, s});
        for (GameObject* child : o.children()) layoutNode(*child, rect, s, moved);
    }
}

UiSystem::Parts& UiSystem::partsOf(const GameObject& object) const {
    // The cached raw component pointers hold only for one structure version. Clearing drops the
    // stored placements too, so the next layout computes them afresh.
    if (partsVersion_ != structureVersion()) {
        parts_.clear();
        partsVersion_ = structureVersion();
    }
    // Adding entries to an unordered_map leaves references to the others valid, which layoutNode()
    // needs while it works down the tree.
    auto [it, added] = parts_.try_emplace(&object);
    Parts& p = it->second;
    if (!added) return p;
    for (const auto& c : object.components()) {
        Component* raw = c.get();
        if (!p.canvas) p.canvas = dynamic_cast<Canvas*>(raw);
        if (!p.rectLayout) p.rectLayout = dynamic_cast<RectLayout*>(raw);
        if (auto* s = dynamic_cast<Selectable*>(raw))
            p.controls.push_back({s, dynamic_cast<Slider*>(s), dynamic_cast<InputField*>(s)});
        if (auto* g = dynamic_cast<UiGraphic*>(raw)) p.graphics.push_back(g);
    }
    return p;
}

void UiSystem::layoutNode(GameObject& o, const UiRect& parentRect, float scale, bool parentMoved) {
    // The object's own flag is enough here, as an inactive parent has already ended the descent.
    if (!o.activeSelf() || o.destroyPending()) return;
    Parts& parts = partsOf(o);
    if (parts.canvas && !parts.canvas->enabled()) return;
    // Controls first place their parts (a slider's fill and handle), so the
    // children below are laid out where this frame's value puts them.
    for (const Parts::Control& c : parts.controls) {
        if (c.slider) c.slider->updateVisuals();
        if (c.inputField) {
            c.inputField->updateVisuals();
            c.inputField->offerTextEntry();
        }
        c.selectable->applyStateTint();
    }
    UiRect rect;
    if (RectLayout* r = parts.rectLayout) {
        r->applyTo(parentRect);
        rect = r->rectIn(parentRect);
    } else {
        // Without a RectLayout the object covers its parent's rectangle, expressed from its own
        // origin: a parent span of 0 to 100 and a local position of 30 give -30 to 70.
        Vec2 lp = o.transform().localPosition().xy();
        rect = {parentRect.min - lp, parentRect.max - lp};
    }
    // After the layout above has set this object's pose. The placement is
    // a function of the poses up to the root, so equal poses give it again
    // bit for bit.
    const bool moved =
        !samePoses(o.transform(), false, parts.poses) || parentMoved || parts.placedInPass + 1 != layoutPass_;
    // An object placed in pass 7 but hidden in pass 8 is computed again in pass 9, since 7 + 1 is
    // not 9: its parents may have moved in between unnoticed.
    if (moved) parts.toScreen = uiToScreen(o);
    parts.placedInPass = layoutPass_;
    nodes_.push_back({&o, rect, parts.toScreen, scale});
    // Passing `moved` on makes the whole shown subtree follow, even where the children's local
    // poses are unchanged.
    for (GameObject* child : o.children()) layoutNode(*child, rect, scale, moved);
}

// Goes from the last drawn node to the first, so the first match is the topmost. The object needs
// no handler to be hit: a plain image that is a raycast target hides what lies behind it.
GameObject* UiSystem::hitTest(Vec2 screen) const {
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
        GameObject* o = it->object.get();
        if (!o || !o->activeInHierarchy()) continue;
        bool target = false;
        for (const UiGraphic* g : partsOf(*o).graphics) {
            if (g->raycastTarget && g->isActiveAndEnabled()) target = true;
        }
        if (!target) continue;
        // Taking the point into local units lets a rotated or scaled object be tested against its
        // upright rectangle.
        if (it->rect.contains(it->toScreen.inverse().apply(screen))) return o;
    }
    return nullptr;
}

// Nearest object first, so the front is the one that gets a press; empty when nothing was hit.
std::vector<Ref<GameObject>> UiSystem::handlerChain(GameObject* hit) const {
    std::vector<Ref<GameObject>> out;
    for (GameObject* o = hit; o; o = o->parent()) {
        if (hasHandler(*o)) out.emplace_back(o);
    }
    return out;
}

bool UiSystem::isPointerOverGameObject(int pointerId) const {
    if (pointerId < 0) return hitTest(Input::mousePosition()) != nullptr;
    // A finger lifted this frame is still listed until the next processInput(); an unknown id
    // counts as not over anything.
    auto it = touchPositions_.find(pointerId);
    return it != touchPositions_.end() && hitTest(it->second) != nullptr;
}

GameObject* UiSystem::selected() const { return selected_.get(); }

void UiSystem::setSelected(GameObject* object) {
    GameObject* old = selected_.get();
    if (old == object) return;
    // Stored before the old object is told, so an onDeselect() that asks for the selection sees
    // the new one.
    selected_ = object;
    if (!old) return;
    for (const auto& c : old->components()) {
        if (auto* s = dynamic_cast<Selectable*>(c.get())) s->onDeselect();
    }
}

void UiSystem::pointer(int id, Vec2 position, bool pressed, bool held, bool released, bool leaving) {
    PointerState& st = pointers_[id];
    // Handlers may destroy objects at once: hold the hit by handle.
    Ref<GameObject> hit = hitTest(position);
    std::vector<Ref<GameObject>> chain = handlerChain(hit.get());
    // Exits go out before enters, and objects in both lists get neither: from button A to button B
    // within panel P, the lists {A, P} and {B, P} give an exit for A and an enter for B.
    auto hover = [&](const std::vector<Ref<GameObject>>& now) {
        PointerEvent ev{id, position, st.pressPosition};
        for (const auto& h : st.hovered) {
            if (!contains(now, h)) sendTo(h.get(), [&](PointerHandler& p) { p.onPointerExit(ev); });
        }
        for (const auto& h : now) {
            if (!contains(st.hovered, h)) sendTo(h.get(), [&](PointerHandler& p) { p.onPointerEnter(ev); });
        }
        st.hovered = now;
    };
    if (!leaving) hover(chain);
    if (pressed) {
        st.down = true;
        st.pressPosition = position;
        st.pressed = chain.empty() ? Ref<GameObject>() : chain.front();
        PointerEvent ev{id, position, position};
        sendTo(st.pressed.get(), [&](PointerHandler& p) { p.onPointerDown(ev); });
        // The selection goes to the nearest usable control at or above the hit. A press anywhere
        // else leaves `sel` null and so clears it.
        GameObject* sel = nullptr;
        for (GameObject* o = hit.get(); o && !sel; o = o->parent()) {
            if (auto* s = o->getComponent<Selectable>(); s && s->interactable && s->isActiveAndEnabled()) sel = o;
        }
        setSelected(sel);
    }
    // The press frame itself sends no drag. Later ones go to the pressed object even when the
    // pointer has left it, and also when it has not moved.
    if (held && st.down && !pressed) {
        PointerEvent ev{id, position, st.pressPosition};
        sendTo(st.pressed.get(), [&](PointerHandler& p) { p.onDrag(ev); });
    }
    if (released && st.down) {
        PointerEvent ev{id, position, st.pressPosition};
        GameObject* target = st.pressed.get();
        sendTo(target, [&](PointerHandler& p) { p.onPointerUp(ev); });
        // A click needs the release to land on the pressed object or something below it in the
        // hierarchy, such as a button's label, whose chain includes the button.
        if (target && contains(chain, st.pressed)) sendTo(target, [&](PointerHandler& p) { p.onPointerClick(ev); });
        st.down = false;
        st.pressed = nullptr;
    }
    if (leaving) hover({});
}

void UiSystem::processInput(const InputFrame& input) {
    touchPositions_.clear();
    for (auto& [id, st] : pointers_) st.seen = false;
    for (const Touch& t : input.touches) {
        touchPositions_[t.fingerId] = t.position;
        bool began = t.phase == TouchPhase::Began;
        bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // A lifted finger hovers over nothing, so its end is both a release and a leave.
        pointer(t.fingerId, t.position, began, !ended, ended, ended);
        pointers_[t.fingerId].seen = true;
    }
    // A finger that vanished without an end (a platform that lost it) is let go.
    for (auto& [id, st] : pointers_) {
        // The id is already in the map, so pointer() adds no entry while this loop walks it.
        if (id >= 0 && !st.seen && (st.down || !st.hovered.empty())) pointer(id, {}, false, false, true, true);
    }
    // Finger entries with nothing left to finish are dropped, so that new finger ids do not pile
    // up; the mouse, id -1, stays.
    std::erase_if(pointers_,
                  [](const auto& kv) { return kv.first >= 0 && !kv.second.down && kv.second.hovered.empty(); });
    // The mouse: skipped on a touch frame without mouse buttons, so a
    // touch device's idle mouse position does not hover anything.
    bool mouseActive = input.mouseHeld[0] || input.mousePressed[0] || input.mouseReleased[0];
    if (input.touches.empty() || mouseActive) {
        pointer(-1, input.mousePosition, input.mousePressed[0], input.mouseHeld[0], input.mouseReleased[0], false);
    }
    // Runs after the pointer events, so the focus is asked for as this frame's presses left it.
    for (const Node& n : nodes_) {
        if (GameObject* o = n.object.get()) {
            for (const Parts::Control& c : partsOf(*o).controls) {
                if (!c.inputField) continue;  // the first input field, as getComponent finds it
                if (c.inputField->isFocused()) c.inputField->processKeys();
                break;
            }
        }
    }
    // An object hidden or about to be destroyed loses the selection through setSelected(), so its
    // controls still get onDeselect().
    if (GameObject* s = selected_.get(); s && (!s->activeInHierarchy() || s->destroyPending())) setSelected(nullptr);
}

void UiSystem::addLabel(const GuiRect& rect, const std::string& text, Color color, int fontSize, Color backing) {
    labels_.push_back({rect, text, color, fontSize, backing});
}

void UiSystem::draw(DrawList& list, int, int height) {
    for (const Node& n : nodes_) {
        GameObject* o = n.object.get();
        // Checked again because handlers may have hidden or destroyed objects since the layout.
        if (!o || !o->activeInHierarchy()) continue;
        UiDrawContext ctx{n.toScreen, n.rect, n.canvasScale, height};
        for (UiGraphic* g : partsOf(*o).graphics) {
            if (g->isActiveAndEnabled()) g->drawUi(ctx, list);
        }
    }
    // Labels come after the canvases and so lie on top of them.
    const Font* f = Resources::font(Font::kDefaultFile, 14);
    for (const Label& l : labels_) {
        if (l.text.empty() || f->path.empty()) continue;
        auto bmp = TextCache::instance().get(
            {f->path, std::max(1, l.fontSize), TextAlign::Left, std::max(0, static_cast<int>(l.rect.width)), l.text});
        if (!bmp || bmp->empty()) continue;
        float w = static_cast<float>(bmp->width()), h = static_cast<float>(bmp->height());
        // The quad has the bitmap's size. Of the label's rectangle only the corner and the width,
        // as wrapping width, matter; its height is not used.
        Vec2 pos[4] = {
            {l.rect.x, l.rect.y}, {l.rect.x + w, l.rect.y}, {l.rect.x + w, l.rect.y + h}, {l.rect.x, l.rect.y + h}};
        Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // The band is added before the text so that it lies behind it. Text of 100 x 30 at (20,
        // 20) gets a band from (14, 14) to (126, 56).
        if (l.backing.a > 0) {
            constexpr float kMargin = 6;
            const float x0 = l.rect.x - kMargin, y0 = l.rect.y - kMargin;
            const float x1 = l.rect.x + w + kMargin, y1 = l.rect.y + h + kMargin;
            Vec2 band[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            list.addQuad(nullptr, l.backing, band, uv);
        }
        list.addQuad(bmp, l.color, pos, uv);
    }
    labels_.clear();
}

// --- public queries -------------------------------------------------------------

bool EventSystem::isPointerOverGameObject(int pointerId) {
    // Without a current media system the queries answer false or null, and the setters do nothing.
    MediaSystem* m = MediaSystem::current();
    return m && m->ui().isPointerOverGameObject(pointerId);
}

GameObject* EventSystem::currentSelectedGameObject() {
    MediaSystem* m = MediaSystem::current();
    return m ? m->ui().selected() : nullptr;
}

void EventSystem::setSelectedGameObject(GameObject* object) {
    if (MediaSystem* m = MediaSystem::current()) m->ui().setSelected(object);
}

// The colour, size and backing are copied at this call, so changing them later affects only labels
// that follow. A label lasts one draw and must be asked for again each frame.
void Gui::label(const GuiRect& rect, const std::string& text) {
    if (MediaSystem* m = MediaSystem::current()) m->ui().addLabel(rect, text, color, fontSize, backing);
}

}  // namespace th
