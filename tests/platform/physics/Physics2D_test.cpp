// 2D physics: queries over known layouts (with and without masks, result
// order, rays that start inside), colliders following their objects, trigger
// stay/exit reports, and what disabled or destroyed colliders leave behind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "platform/core/CoreTestSupport.h"
#include "platform/core/SceneLoader.h"
#include "platform/physics/Physics2D.h"

namespace th::test {
namespace {

std::vector<std::string>& reports() {
    static std::vector<std::string> r;
    return r;
}

// Writes the trigger reports its object receives as "object:stay:other".
class TriggerLog : public Component {
public:
    std::function<void(Collider2D& other)> onStay;
    void onTriggerStay2D(Collider2D& other) override {
        reports().push_back(gameObject()->name + ":stay:" + other.gameObject()->name);
        // A copy: the handler may destroy this very component.
        if (auto handler = onStay) handler(other);
    }
    void onTriggerExit2D(Collider2D& other) override {
        reports().push_back(gameObject()->name + ":exit:" + other.gameObject()->name);
    }
};

class PhysicsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        reports().clear();
    }

    GameObject* object(const std::string& name, Vec2 at, int layer = 0) {
        GameObject* o = engine->world().create(name);
        o->transform().setPosition(at);
        o->setLayer(layer);
        return o;
    }
    BoxCollider2D* box(const std::string& name, Vec2 at, Vec2 size, int layer = 0) {
        auto* c = object(name, at, layer)->addComponent<BoxCollider2D>();
        c->size = size;
        return c;
    }
    CircleCollider2D* circle(const std::string& name, Vec2 at, float radius, int layer = 0) {
        auto* c = object(name, at, layer)->addComponent<CircleCollider2D>();
        c->radius = radius;
        return c;
    }
    PolygonCollider2D* polygon(const std::string& name, Vec2 at, std::vector<Vec2> points, int layer = 0) {
        auto* c = object(name, at, layer)->addComponent<PolygonCollider2D>();
        c->points = std::move(points);
        return c;
    }
    static std::vector<std::string> names(const std::vector<ColliderHit2D>& hits) {
        std::vector<std::string> out;
        for (const auto& h : hits) out.push_back(h.collider->gameObject()->name);
        return out;
    }
    static std::vector<std::string> names(const std::vector<RaycastHit2D>& hits) {
        std::vector<std::string> out;
        for (const auto& h : hits) out.push_back(h.collider->gameObject()->name);
        return out;
    }
    static std::vector<std::string> take() { return std::exchange(reports(), {}); }
};

using Names = std::vector<std::string>;
constexpr std::uint32_t kObstacles = 2048;  // layer 11

// An L-shaped outline: the square (0,0)-(2,2) without its top right quarter.
const std::vector<Vec2> kEll{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// --- point queries ------------------------------------------------------------------------

TEST_F(PhysicsTest, PointQueriesOverAKnownLayout) {
    box("wall", {0, 0}, {2, 2});       // (-1,-1)-(1,1)
    circle("buoy", {1, 0}, 1, 11);     // overlaps the wall's right half
    polygon("ell", {4, 0}, kEll, 11);  // (4,0)-(6,2) without (5,1)-(6,2)
    box("hidden", {0, 0}, {4, 4}, kIgnoreRaycastLayer);
    box("late", {0.5f, 0}, {0.5f, 0.5f});

    struct Case {
        Vec2 point;
        std::uint32_t mask;
        Names expected;
    };
    const Case cases[] = {
        {{0.5f, 0}, kDefaultQueryLayers, {"wall", "buoy", "late"}},  // creation order
        {{0.5f, 0}, kAllLayers, {"wall", "buoy", "hidden", "late"}},
        {{0.5f, 0}, kObstacles, {"buoy"}},
        {{-1, 1}, kDefaultQueryLayers, {"wall"}},  // a corner belongs to the box
        {{2, 0}, kDefaultQueryLayers, {"buoy"}},   // so does the circle's rim
        {{-1.5f, 0}, kDefaultQueryLayers, {}},
        {{-1.5f, 0}, kAllLayers, {"hidden"}},
        {{4.5f, 1.5f}, kObstacles, {"ell"}},
        {{5.5f, 1.5f}, kObstacles, {}},  // the notch of the L
        {{5.5f, 0.5f}, kObstacles, {"ell"}},
        {{0.5f, 0}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point (" << c.point.x << ", " << c.point.y << ") mask " << c.mask);
        EXPECT_EQ(names(Physics2D::overlapPointAll(c.point, c.mask)), c.expected);
        Collider2D* first = Physics2D::overlapPoint(c.point, c.mask);
        EXPECT_EQ(first ? first->gameObject()->name : "", c.expected.empty() ? "" : c.expected.front());
    }
}

TEST_F(PhysicsTest, PointHitsSayWhetherTheyBelongToARigidBody) {
    GameObject* boat = object("boat", {0, 0});
    auto* body = boat->addComponent<RigidBody2D>();
    body->bodyType = BodyType2D::Kinematic;
    GameObject* hull = engine->world().create("hull", boat);  // a child collider joins the parent's body
    hull->addComponent<BoxCollider2D>();
    box("rock", {0, 0}, {1, 1});

    auto hits = Physics2D::overlapPointAll({0, 0});
    ASSERT_EQ(names(hits), (Names{"hull", "rock"}));
    EXPECT_TRUE(hits[0].attachedToRigidBody);
    EXPECT_EQ(hits[0].rigidBody, body);
    EXPECT_FALSE(hits[1].attachedToRigidBody);
    EXPECT_EQ(hits[1].rigidBody, nullptr);

    body->setEnabled(false);
    EXPECT_FALSE(Physics2D::overlapPointAll({0, 0})[0].attachedToRigidBody);
}

TEST_F(PhysicsTest, OverlapPointOfOneCollider) {
    auto* range = circle("range", {3, 0}, 2);
    EXPECT_TRUE(range->overlapPoint({4.9f, 0}));
    EXPECT_FALSE(range->overlapPoint({5.1f, 0}));
    range->setEnabled(false);
    EXPECT_FALSE(range->overlapPoint({3, 0}));
}

// --- ray casts ---------------------------------------------------------------------------------

TEST_F(PhysicsTest, RayCastsOverAKnownLayout) {
    box("near", {3, 0}, {2, 2});    // entered at x = 2
    circle("far", {8, 0}, 1, 11);   // entered at x = 7
    box("twinA", {12, 0}, {2, 2});  // twins entered together at x = 11
    box("twinB", {12, 0}, {2, 2});
    box("ghost", {5, 0}, {1, 4}, kIgnoreRaycastLayer);

    struct Case {
        Vec2 origin, direction;
        float distance;
        std::uint32_t mask;
        Names expected;
        std::vector<float> distances;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {{0, 0}, {1, 0}, inf, kDefaultQueryLayers, {"near", "far", "twinA", "twinB"}, {2, 7, 11, 11}},
        {{0, 0}, {5, 0}, inf, kAllLayers, {"near", "ghost", "far", "twinA", "twinB"}, {2, 4.5f, 7, 11, 11}},
        {{0, 0}, {1, 0}, inf, kObstacles, {"far"}, {7}},
        {{0, 0}, {1, 0}, 6.9f, kDefaultQueryLayers, {"near"}, {2}},  // too short for "far"
        {{0, 0}, {1, 0}, 7.0f, kDefaultQueryLayers, {"near", "far"}, {2, 7}},
        {{0, 0}, {-1, 0}, inf, kAllLayers, {}, {}},
        {{0, 5}, {1, 0}, inf, kAllLayers, {}, {}},  // passes above everything
        {{3, 0}, {1, 0}, inf, kDefaultQueryLayers, {"near", "far", "twinA", "twinB"}, {0, 4, 8, 8}},  // starts inside
        {{3, 0}, {0, 0}, 1, kDefaultQueryLayers, {"near"}, {0}},  // zero-length probe
        {{8, 0.5f}, {0, 0}, 1, kObstacles, {"far"}, {0}},
        {{8, 0.5f}, {0, 0}, 1, kDefaultQueryLayers & ~kObstacles, {}, {}},
        {{3, 0}, {1, 0}, -1, kDefaultQueryLayers, {"near"}, {0}},  // negative length: a probe
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ray from (" << c.origin.x << ", " << c.origin.y << ") along ("
                                        << c.direction.x << ", " << c.direction.y << ") length " << c.distance);
        auto hits = Physics2D::raycastAll(c.origin, c.direction, c.distance, c.mask);
        EXPECT_EQ(names(hits), c.expected);
        for (std::size_t i = 0; i < hits.size() && i < c.distances.size(); ++i) {
            EXPECT_NEAR(hits[i].distance, c.distances[i], 1e-4f) << hits[i].collider->gameObject()->name;
        }
        RaycastHit2D first = Physics2D::raycast(c.origin, c.direction, c.distance, c.mask);
        EXPECT_EQ(static_cast<bool>(first), !c.expected.empty());
        if (first) {
            EXPECT_EQ(first.collider->gameObject()->name, c.expected.front());
        }
    }
}

TEST_F(PhysicsTest, RayHitPointNormalAndFraction) {
    box("target", {3, 1}, {2, 2});  // (2,0)-(4,2)
    RaycastHit2D hit = Physics2D::raycast({0, 1}, {1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.x, 2, 1e-5f);
    EXPECT_NEAR(hit.point.y, 1, 1e-5f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-5f);
    EXPECT_NEAR(hit.normal.y, 0, 1e-5f);
    EXPECT_NEAR(hit.fraction, 0.2f, 1e-5f);

    // From inside: at the origin, facing back along the ray.
    RaycastHit2D inside = Physics2D::raycast({3, 1}, {0, 2}, 10);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside.distance, 0);
    EXPECT_EQ(inside.point, (Vec2{3, 1}));
    EXPECT_NEAR(inside.normal.y, -1, 1e-6f);

    // A concave collider is entered at its nearest piece, and listed once.
    polygon("ell", {10, 0}, kEll);
    auto hits = Physics2D::raycastAll({13, 1.5f}, {-1, 0}, 5);
    ASSERT_EQ(names(hits), Names{"ell"});
    EXPECT_NEAR(hits[0].distance, 2, 1e-5f);  // the notch's inner edge at x = 11
}

// --- circle overlaps -------------------------------------------------------------------------------

TEST_F(PhysicsTest, CircleOverlapsTouchingAndClear) {
    circle("at14", {14, 0}, 0.5f);    // its edge 13.5 from the centre
    box("at15", {15.6f, 0}, {1, 1});  // its edge 15.1 from the centre
    box("edge", {0, -10.5f}, {1, 1}, 11);
    box("ignored", {1, 1}, {1, 1}, kIgnoreRaycastLayer);

    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 14)), (Names{"at14", "edge"}));
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 15)), (Names{"at14", "edge"}));
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 15.2f)), (Names{"at14", "at15", "edge"}));
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 10)), Names{"edge"});  // touching the top edge
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 9.99f)), Names{});
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 20, kObstacles)), Names{"edge"});
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 2, kAllLayers)), Names{"ignored"});
    EXPECT_EQ(names(Physics2D::overlapCircleAll({14, 0}, 0)), Names{"at14"});  // a point
    EXPECT_EQ(names(Physics2D::overlapCircleAll({14, 0}, -1)), Names{});
}

// --- following the objects -------------------------------------------------------------------------

TEST_F(PhysicsTest, CollidersFollowPoseAndScaleOnTheNextStep) {
    BoxCollider2D* c = box("mover", {0, 0}, {2, 1});
    c->offset = {1, 0};  // spans (0,-0.5)-(2,0.5)
    EXPECT_EQ(Physics2D::overlapPoint({1.9f, 0}), c);
    EXPECT_EQ(Physics2D::overlapPoint({-0.1f, 0}), nullptr);

    Transform& t = c->transform();
    t.setPosition({10, 0});
    EXPECT_EQ(Physics2D::overlapPoint({11, 0}), nullptr) << "moves only with the next step";
    frame();
    EXPECT_EQ(Physics2D::overlapPoint({11, 0}), c);
    EXPECT_EQ(Physics2D::overlapPoint({1, 0}), nullptr);

    t.setEulerAngles({0, 0, 90});  // now spans (9.5,0)-(10.5,2)
    t.setLocalScale({2, 1, 1});    // the offset and size double along local x: (9.5,0)-(10.5,4)
    Physics2D::syncTransforms();
    EXPECT_EQ(Physics2D::overlapPoint({10, 3.9f}), c);
    EXPECT_EQ(Physics2D::overlapPoint({11, 0.5f}), nullptr);

    c->size = {1, 1};  // fields count from the next sync as well
    frame();
    EXPECT_EQ(Physics2D::overlapPoint({10, 3.9f}), nullptr);
    EXPECT_EQ(Physics2D::overlapPoint({10, 2.9f}), c);

    // Circles take the larger scale; a parent's move carries its children.
    GameObject* parent = object("parent", {0, 0});
    auto* ring = engine->world().create("ring", parent)->addComponent<CircleCollider2D>();
    ring->transform().setLocalScale({1, 3, 1});
    parent->transform().setPosition({-20, 0});
    frame();
    EXPECT_EQ(Physics2D::overlapPoint({-21.4f, 0}), ring);
}

// A spawn point with an enormous random radius put boats this far out; the
// world's bounding boxes would overflow there.
TEST_F(PhysicsTest, CollidersFarOutsideTheWorldAreLeftOutUntilTheyReturn) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CircleCollider2D* far = circle("far", {3e38f, -3e38f}, 1);
    CircleCollider2D* lost = circle("lost", {inf, nan}, 1);
    CircleCollider2D* huge = circle("huge", {0, 0}, 3e38f);
    PolygonCollider2D* wide = polygon("wide", {5, 5}, {{0, 0}, {3e38f, 0}, {0, 3e38f}});
    BoxCollider2D* near = box("near", {0, 0}, {1, 1});
    frames(2);  // steps with all of them in the world
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 10)), Names{"near"});
    EXPECT_EQ(Physics2D::overlapPoint({3e38f, -3e38f}), nullptr);
    EXPECT_TRUE(Physics2D::overlapCircleAll({3e38f, 0}, 3e38f).empty());
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 3e38f)), (Names{"near"}));
    EXPECT_TRUE(logged("physics: \"far\" is outside the physics world"));
    EXPECT_TRUE(logged("physics: \"lost\" is outside the physics world"));

    far->transform().setPosition({20, 0});
    lost->transform().setPosition({-20, 0});
    frame();
    EXPECT_EQ(Physics2D::overlapPoint({20, 0}), far);
    EXPECT_EQ(Physics2D::overlapPoint({-20, 0}), lost);
    huge->radius = 2;
    wide->points = {{0, 0}, {1, 0}, {0, 1}};
    frame();
    EXPECT_EQ(Physics2D::overlapPoint({1.5f, 0}), huge);
    EXPECT_EQ(Physics2D::overlapPoint({5.2f, 5.2f}), wide);
    (void)near;
}

TEST_F(PhysicsTest, CollidersBuiltFromSceneData) {
    const Json data = Json::parse(R"({
        "name": "Boat", "layer": 11, "position": [5, 5],
        "components": [
            {"type": "RigidBody2D", "fields": {"bodyType": "Kinematic"}},
            {"type": "PolygonCollider2D", "fields": {"points": [[0, 0], [2, 0], [2, 1], [1, 1], [1, 2], [0, 2]],
                                                      "offset": [-1, -1]}},
            {"type": "CircleCollider2D", "fields": {"radius": 0.25, "isTrigger": true}},
            {"type": "BoxCollider2D", "enabled": false, "fields": {"size": [9, 9]}}
        ]})");
    BuildOptions options;
    options.file = "test boat";
    GameObject* boat = buildObject(data, options);
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(boat->getComponent<RigidBody2D>()->bodyType, BodyType2D::Kinematic);
    EXPECT_TRUE(boat->getComponent<CircleCollider2D>()->isTrigger);

    EXPECT_EQ(names(Physics2D::overlapPointAll({4.5f, 4.5f}, kObstacles)), Names{"Boat"});
    EXPECT_EQ(Physics2D::overlapPointAll({5, 5}, kObstacles).size(), 2u);        // L corner and the circle
    EXPECT_EQ(Physics2D::overlapPointAll({5.5f, 5.5f}, kObstacles).size(), 0u);  // notch; box disabled
    EXPECT_TRUE(Physics2D::overlapPointAll({4.5f, 4.5f}, kObstacles)[0].attachedToRigidBody);
}

TEST_F(PhysicsTest, OddOutlines) {
    // A self-crossing bow tie falls back to its hull, with a warning.
    polygon("bowtie", {0, 0}, {{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    EXPECT_EQ(names(Physics2D::overlapPointAll({1, 0.2f})), Names{"bowtie"});
    EXPECT_TRUE(logged("crosses itself"));
    // A convex outline of many corners is split into pieces Box2D takes.
    std::vector<Vec2> round;
    for (int i = 0; i < 24; ++i) round.push_back({std::cos(i * kPi / 12), std::sin(i * kPi / 12)});
    polygon("round", {10, 0}, round);
    EXPECT_EQ(names(Physics2D::raycastAll({10, 5}, {0, -1})), Names{"round"});
    EXPECT_NEAR(Physics2D::raycast({10, 5}, {0, -1}).distance, 4, 1e-4f);
    EXPECT_EQ(names(Physics2D::overlapPointAll({10.9f, 0})), Names{"round"});
    // A mirrored object mirrors its outline (the winding flips with it).
    polygon("mirrored", {-10, 0}, kEll)->transform().setLocalScale({-1, 1, 1});
    EXPECT_EQ(names(Physics2D::overlapPointAll({-10.5f, 1.5f})), Names{"mirrored"});
    EXPECT_EQ(names(Physics2D::overlapPointAll({-11.5f, 1.5f})), Names{});
    EXPECT_EQ(names(Physics2D::overlapPointAll({-11.5f, 0.5f})), Names{"mirrored"});
    // Degenerate shapes are empty, never a stand-in box.
    polygon("line", {20, 0}, {{0, 0}, {1, 0}, {2, 0}});
    polygon("two", {20, 0}, {{0, 0}, {1, 1}});
    box("flat", {20, 0}, {0, 5});
    circle("dot", {20, 0}, 0);
    EXPECT_EQ(names(Physics2D::overlapPointAll({20.5f, 0})), Names{});
    EXPECT_NE(Physics2D::describeColliders().find("\"line\" PolygonCollider2D layer 0 static empty"),
              std::string::npos);
}

TEST_F(PhysicsTest, DisabledInactiveAndDestroyedCollidersAreNotFound) {
    BoxCollider2D* a = box("a", {0, 0}, {1, 1});
    BoxCollider2D* b = box("b", {0, 0}, {1, 1});
    BoxCollider2D* c = box("c", {0, 0}, {1, 1});
    BoxCollider2D* d = box("d", {0, 0}, {1, 1});
    a->setEnabled(false);
    b->gameObject()->setActive(false);
    engine->world().destroy(c->gameObject());  // waits for the end of the frame, unseen meanwhile
    EXPECT_EQ(names(Physics2D::overlapPointAll({0, 0})), Names{"d"});
    EXPECT_EQ(names(Physics2D::raycastAll({-5, 0}, {1, 0})), Names{"d"});
    EXPECT_EQ(names(Physics2D::overlapCircleAll({0, 0}, 1)), Names{"d"});
    engine->world().destroyImmediate(d->gameObject());
    EXPECT_TRUE(Physics2D::overlapPointAll({0, 0}).empty());

    a->setEnabled(true);
    b->gameObject()->setActive(true);
    frame();
    EXPECT_EQ(names(Physics2D::overlapPointAll({0, 0})), (Names{"a", "b"}));
}

// --- trigger reports --------------------------------------------------------------------------------

TEST_F(PhysicsTest, TriggerStayEveryStepAndExitOnce) {
    BoxCollider2D* area = box("area", {0, 0}, {2, 2});
    area->isTrigger = true;
    area->gameObject()->addComponent<TriggerLog>();
    GameObject* boat = object("boat", {5, 0});
    boat->addComponent<RigidBody2D>();
    boat->addComponent<CircleCollider2D>();
    boat->addComponent<TriggerLog>();
    object("rock", {0, 0})->addComponent<BoxCollider2D>();  // no TriggerLog: its side hears nothing

    frame();
    EXPECT_EQ(take(), (Names{"area:stay:rock"}));

    boat->transform().setPosition({1.2f, 0});  // the circle's rim reaches into the area
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(take(), (Names{"area:stay:boat", "boat:stay:area", "area:stay:rock"})) << "step " << i;
    }
    boat->transform().setPosition({5, 0});
    frame();
    EXPECT_EQ(take(), (Names{"area:exit:boat", "boat:exit:area", "area:stay:rock"}));
    frame();
    EXPECT_EQ(take(), (Names{"area:stay:rock"}));

    // Nothing while the time scale is 0, even when overlapping.
    boat->transform().setPosition({0, 0});
    engine->clock().setTimeScale(0);
    frames(3);
    EXPECT_TRUE(take().empty());
    engine->clock().setTimeScale(1);
    frame();
    EXPECT_EQ(take(), (Names{"area:stay:boat", "boat:stay:area", "area:stay:rock"}));
}

TEST_F(PhysicsTest, ATriggerOutsideTheWorldReportsNothingUntilItReturns) {
    // Its body is switched off and has no broad-phase proxies: the trigger
    // search once read their boxes (an assertion in Box2D, a stale box in
    // Release).
    BoxCollider2D* treasure = box("treasure", {3e38f, 3e38f}, {2, 2});
    treasure->isTrigger = true;
    treasure->gameObject()->addComponent<TriggerLog>();
    GameObject* boat = object("boat", {0, 0});
    boat->addComponent<CircleCollider2D>();
    boat->addComponent<TriggerLog>();
    frames(3);
    EXPECT_TRUE(take().empty());
    treasure->transform().setPosition({0, 0});
    frame();
    EXPECT_EQ(take(), (Names{"treasure:stay:boat", "boat:stay:treasure"}));
    treasure->transform().setPosition({-3e38f, 0});
    frame();
    EXPECT_EQ(take(), (Names{"treasure:exit:boat", "boat:exit:treasure"}));
}

TEST_F(PhysicsTest, ASceneRefusesPositionsBeyondTheWorldsBounds) {
    struct Case {
        const char* position;
        bool refused;
    } cases[] = {{"[3e38, 3e38, 0]", true},
                 {"[0, -1000001]", true},
                 {"[0, 0, 2e6]", true},
                 {"[1000000, -1000000]", false},
                 {"[12.5, 3]", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        BuildOptions options;
        options.file = "treasure scene";
        const Json data = Json::parse(std::string(R"({"name": "Treasure", "position": )") + c.position + "}");
        if (c.refused) {
            try {
                buildObject(data, options);
                ADD_FAILURE() << "built";
            } catch (const DataError& e) {
                EXPECT_NE(std::string(e.what()).find("treasure scene"), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("a position must lie within 1000000 world units"),
                          std::string::npos)
                    << e.what();
            }
        } else {
            EXPECT_NE(buildObject(data, options), nullptr);
        }
    }
}

TEST_F(PhysicsTest, TriggerReportsReachTheBodysObjectAndSkipOwnParts) {
    GameObject* tower = object("tower", {0, 0});
    tower->addComponent<RigidBody2D>();
    tower->addComponent<TriggerLog>();
    tower->addComponent<BoxCollider2D>();  // the tower's own solid part
    GameObject* range = engine->world().create("range", tower);
    auto* area = range->addComponent<CircleCollider2D>();
    area->isTrigger = true;
    area->radius = 3;
    GameObject* boat = object("boat", {2, 0});
    boat->addComponent<BoxCollider2D>();

    frame();
    // The range's own object has no listener; the body's object hears it.
    // The range and the tower's box share the body and never pair.
    EXPECT_EQ(take(), (Names{"tower:stay:boat"}));
}

// The body a collider belongs to and the components a lasting pair reports
// to are remembered between steps; every change of the hierarchy shows.
TEST_F(PhysicsTest, BodiesAndReceiversFollowChangesWhilePairsLast) {
    GameObject* shipA = object("shipA", {0, 0});
    auto* bodyA = shipA->addComponent<RigidBody2D>();
    shipA->addComponent<TriggerLog>();
    GameObject* shipB = object("shipB", {0, 0});
    auto* bodyB = shipB->addComponent<RigidBody2D>();
    shipB->addComponent<TriggerLog>();
    GameObject* sail = engine->world().create("sail", shipA);
    auto* sailBox = sail->addComponent<BoxCollider2D>();
    BoxCollider2D* area = box("area", {0, 0}, {4, 4});
    area->isTrigger = true;
    auto* areaLog = area->gameObject()->addComponent<TriggerLog>();

    frame();
    EXPECT_EQ(sailBox->attachedRigidBody(), bodyA);
    EXPECT_EQ(take(), (Names{"shipA:stay:area", "area:stay:sail"}));

    sail->transform().setParent(&shipB->transform());
    EXPECT_EQ(sailBox->attachedRigidBody(), bodyB) << "moved under another body";
    frame();
    EXPECT_EQ(take(), (Names{"shipB:stay:area", "area:stay:sail"}));

    bodyB->setEnabled(false);
    EXPECT_EQ(sailBox->attachedRigidBody(), nullptr) << "a disabled body is no body";
    auto* own = sail->addComponent<RigidBody2D>();
    EXPECT_EQ(sailBox->attachedRigidBody(), own);
    engine->world().destroyImmediate(own);
    bodyB->setEnabled(true);
    EXPECT_EQ(sailBox->attachedRigidBody(), bodyB);
    take();

    // Receivers of a pair that goes on: one destroyed hears no more, one
    // added hears from the next step.
    engine->world().destroyImmediate(areaLog);
    frame();
    EXPECT_EQ(take(), (Names{"shipB:stay:area"}));
    sail->addComponent<TriggerLog>();
    frame();
    EXPECT_EQ(take(), (Names{"sail:stay:area", "shipB:stay:area"}));
    engine->world().destroyImmediate(shipB->getComponent<TriggerLog>());
    frame();
    EXPECT_EQ(take(), (Names{"sail:stay:area"}));
}

TEST_F(PhysicsTest, ExitWhenDisabledOrDestroyed) {
    BoxCollider2D* area = box("area", {0, 0}, {4, 4});
    area->isTrigger = true;
    area->gameObject()->addComponent<TriggerLog>();
    auto addBoat = [&](const std::string& name) {
        GameObject* b = object(name, {0, 0});
        b->addComponent<BoxCollider2D>();
        b->addComponent<TriggerLog>();
        return b;
    };
    GameObject* one = addBoat("one");
    GameObject* two = addBoat("two");
    GameObject* three = addBoat("three");
    frame();
    take();

    // The exit comes during the disable, once; nothing more afterwards.
    one->getComponent<BoxCollider2D>()->setEnabled(false);
    EXPECT_EQ(take(), (Names{"area:exit:one", "one:exit:area"}));
    frame();
    EXPECT_EQ(take(), (Names{"area:stay:two", "two:stay:area", "area:stay:three", "three:stay:area"}));

    engine->world().destroyImmediate(two);
    EXPECT_EQ(take(), (Names{"area:exit:two", "two:exit:area"}));

    engine->world().destroy(three);  // at the end of this frame, before any further step
    frame();
    EXPECT_EQ(take(), (Names{"area:exit:three", "three:exit:area"}));
    frame();
    EXPECT_TRUE(take().empty());

    // Re-enabled, the pair reports again from the next step.
    one->getComponent<BoxCollider2D>()->setEnabled(true);
    frame();
    EXPECT_EQ(take(), (Names{"area:stay:one", "one:stay:area"}));
    area->gameObject()->setActive(false);
    EXPECT_EQ(take(), (Names{"area:exit:one", "one:exit:area"}));
}

TEST_F(PhysicsTest, DisablingInsideAReport) {
    BoxCollider2D* area = box("area", {0, 0}, {4, 4});
    area->isTrigger = true;
    auto* log = area->gameObject()->addComponent<TriggerLog>();
    auto addBoat = [&](const std::string& name) {
        GameObject* b = object(name, {0, 0});
        b->addComponent<TriggerLog>();
        return b->addComponent<BoxCollider2D>();
    };
    BoxCollider2D* first = addBoat("first");
    BoxCollider2D* second = addBoat("second");

    // Hearing about "first", the area switches off "second" and then "first":
    // each pair ends once, at once, and no stay of an ended pair follows.
    log->onStay = [&](Collider2D& other) {
        if (&other != first) return;
        second->setEnabled(false);
        first->setEnabled(false);
    };
    frame();
    EXPECT_EQ(take(),
              (Names{"area:stay:first", "area:exit:second", "second:exit:area", "area:exit:first", "first:exit:area"}));
    frame();
    EXPECT_TRUE(take().empty());

    // Destroying the area itself from its own report ends every pair once.
    first->setEnabled(true);
    log->onStay = [&](Collider2D&) { engine->world().destroyImmediate(area->gameObject()); };
    frame();
    EXPECT_EQ(take(), (Names{"area:stay:first", "area:exit:first", "first:exit:area"}));
    frame();
    EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace th::test
