// Every label on a button picture in the shipped scenes and templates is
// readable on the button's face: a contrast of at least 4.5:1 in relative
// luminance against every face colour the label can sit on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "platform/core/TypeRegistry.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Sprite.h"
#include "platform/resources/Resources.h"

namespace th::test {
namespace {

double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(double r, double g, double b) { return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b); }
double contrast(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

TEST(ContrastTest, MatchesKnownPairs) {
    EXPECT_NEAR(contrast(luminance(1, 1, 1), luminance(0, 0, 0)), 21.0, 1e-9);
    EXPECT_NEAR(contrast(luminance(1, 1, 1), luminance(1, 1, 1)), 1.0, 1e-9);
    // #767676 on white is the usual borderline grey: 4.54:1.
    const double grey = 0x76 / 255.0;
    EXPECT_NEAR(contrast(luminance(1, 1, 1), luminance(grey, grey, grey)), 4.54, 0.01);
}

struct LabelOnButton {
    std::string file, button, text, sprite;
    Color label, tint;
};

Color colorOf(const Json& fields) {
    const Json* c = fields.contains("color") ? &fields["color"] : nullptr;
    if (!c || !c->is_array() || c->size() < 3) return Color::white();
    return Color{(*c)[0].get<float>(), (*c)[1].get<float>(), (*c)[2].get<float>(),
                 c->size() > 3 ? (*c)[3].get<float>() : 1};
}

const Json* componentOf(const Json& object, const char* type) {
    if (!object.contains("components")) return nullptr;
    for (const Json& c : object["components"]) {
        if (c.value("type", "") == type) return &c;
    }
    return nullptr;
}

void labelsUnder(const Json& object, const LabelOnButton& button, std::vector<LabelOnButton>& out) {
    if (!object.contains("children")) return;
    for (const Json& child : object["children"]) {
        if (const Json* text = componentOf(child, "UiText"); text && text->contains("fields")) {
            LabelOnButton found = button;
            found.text = (*text)["fields"].value("text", "");
            found.label = colorOf((*text)["fields"]);
            out.push_back(found);
        }
        labelsUnder(child, button, out);
    }
}

// Every object with a button picture ("UI/Button*") and the texts under it.
void collect(const Json& node, const std::string& file, std::vector<LabelOnButton>& out) {
    if (node.is_object()) {
        if (const Json* image = componentOf(node, "UiImage"); image && image->contains("fields")) {
            const std::string sprite = (*image)["fields"].value("sprite", "");
            if (sprite.rfind("UI/Button", 0) == 0) {
                labelsUnder(node, {file, node.value("name", ""), "", sprite, {}, colorOf((*image)["fields"])}, out);
            }
        }
        for (const auto& [key, value] : node.items()) {
            if (key != "components") collect(value, file, out);
        }
    } else if (node.is_array()) {
        for (const Json& v : node) collect(v, file, out);
    }
}

// The luminances of a button's face down its middle, where a label sits:
// from below the top rim to above the lip (the outline ink is not a face
// colour), composited over nothing but the tint.
std::vector<double> faceLuminances(const Sprite& sprite, const Color& tint) {
    std::vector<double> out;
    const std::shared_ptr<const Bitmap> bitmap = withPixels(sprite.texture.get());
    if (!bitmap) return out;
    const int x = sprite.rect.x + sprite.rect.w / 2;
    const int top = sprite.rect.y + sprite.rect.h * 15 / 100, bottom = sprite.rect.y + sprite.rect.h * 78 / 100;
    for (int y = top; y < bottom; ++y) {
        const Rgba8 p = bitmap->at(x, y);
        if (p.a < 250) continue;
        out.push_back(luminance(p.r / 255.0 * tint.r, p.g / 255.0 * tint.g, p.b / 255.0 * tint.b));
    }
    return out;
}

class ButtonContrastTest : public MenuTest {};

TEST_F(ButtonContrastTest, EveryButtonLabelReadsOnItsButton) {
    useShippedData();
    const std::filesystem::path data = std::filesystem::path(TARNHOLD_TEST_DIR) / ".." / "data";
    std::vector<LabelOnButton> pairs;
    for (const char* dir : {"scenes", "templates"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data / dir)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            const Json doc = Json::parse(in, nullptr, false);
            ASSERT_FALSE(doc.is_discarded()) << entry.path();
            collect(doc, entry.path().lexically_relative(data).string(), pairs);
        }
    }
    // The menus, the in-game panels and the tips all carry such buttons.
    ASSERT_GE(pairs.size(), 25u);

    for (const LabelOnButton& p : pairs) {
        SCOPED_TRACE(p.file + ": " + p.button + " \"" + p.text + "\" on " + p.sprite);
        const Sprite* sprite = Resources::sprite(p.sprite);
        ASSERT_NE(sprite, nullptr);
        const std::vector<double> face = faceLuminances(*sprite, p.tint);
        ASSERT_GE(face.size(), 20u);
        const double label = luminance(p.label.r, p.label.g, p.label.b);
        double worst = 21;
        for (double l : face) worst = std::min(worst, contrast(label, l));
        EXPECT_GE(worst, 4.5);
    }
}

}  // namespace
}  // namespace th::test
