// Templates and copies of live objects.
#include <gtest/gtest.h>

#include "CoreTestComponents.h"
#include "CoreTestSupport.h"
#include "platform/core/Template.h"
#include "platform/core/World.h"

namespace th::test {
namespace {

class TemplateTest : public JournalTest {};

// Two instances of one template show that each copy links to its own objects. A copy of a live
// instance then shows which references are remapped and which are kept.
TEST_F(TemplateTest, TemplateCopiesPointIntoThemselves) {
    std::string error;
    auto t = Template::fromJson(Json::parse(R"({
        "name": "Boat", "tag": "Enemy", "layer": 9,
        "components": [ { "type": "Linker", "fields": { "target": "#hull", "speed": 2.5, "list": [1, 2] } } ],
        "children": [ { "name": "Hull", "id": "hull", "position": [0, 1, 0],
                        "components": [ { "type": "Linker", "fields": { "peer": "#root" } } ] } ],
        "id": "root" })"),
                                "boat", &error);
    ASSERT_TRUE(t) << error;
    GameObject* a = world().instantiate(t.get(), {5, 0, 0}, Quat::euler(0, 0, 90));
    GameObject* b = world().instantiate(t.get(), {-5, 0, 0}, Quat{});
    ASSERT_TRUE(a && b);
    auto* la = a->getComponent<Linker>();
    auto* lb = b->getComponent<Linker>();
    // If "#hull" were resolved once for the template, both roots would hold the same child and one
    // of these two checks would fail.
    EXPECT_EQ(la->target.get(), a->children()[0]);
    EXPECT_EQ(lb->target.get(), b->children()[0]);
    // "#root" names an object, yet peer holds that object's Linker, so an id can also fill a
    // reference to a component.
    EXPECT_EQ(a->children()[0]->getComponent<Linker>()->peer.get(), la);
    EXPECT_EQ(la->speed, 2.5f);
    EXPECT_EQ(la->list, (std::vector<int>{1, 2}));
    EXPECT_EQ(a->tag, "Enemy");
    EXPECT_EQ(a->layer(), 9);
    // The child sits one unit "up" in the root's frame, turned by 90 degrees.
    Vec3 hull = a->children()[0]->transform().position();
    // The turn takes the child's (0, 1, 0) to (-1, 0, 0), and adding the root's (5, 0, 0) gives x
    // = 4 and y = 0.
    EXPECT_NEAR(hull.x, 4.0f, 1e-5f);
    EXPECT_NEAR(hull.y, 0.0f, 1e-5f);

    // Copying a live object keeps references to objects outside the copy.
    GameObject* outside = world().create("Outside");
    // This replaces the link to the hull. With speed at 7 instead of the template's 2.5, the copy
    // below must have read the live values.
    la->target = outside;
    la->speed = 7;
    GameObject* c = world().instantiate(a, {0, 0, 0}, Quat{});
    auto* lc = c->getComponent<Linker>();
    EXPECT_EQ(lc->target.get(), outside);
    EXPECT_EQ(lc->speed, 7.0f);
    // The child's peer pointed at la, whose object lies inside the copied hierarchy, so it is
    // remapped to lc, unlike target.
    EXPECT_EQ(c->children()[0]->getComponent<Linker>()->peer.get(), lc);
}

}  // namespace
}  // namespace th::test
