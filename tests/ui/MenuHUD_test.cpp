// The in-play score label (MenuHUD), driven through engine frames.
#include "ui/MenuHUD.h"

#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "level/GameManager.h"
#include "level/PlayerController.h"

namespace th::test {
namespace {

// Checks the score text by changing the game manager's mode and player and calling labelText()
// with no frame between, so the text has to follow the state of that moment.
class MenuHUDTest : public MenuTest {};

TEST_F(MenuHUDTest, TheScoreLabelShowsOnlyWhilePlayingWithAPlayer) {
    auto* hud = world().create("HUD")->addComponent<MenuHUD>();
    EXPECT_EQ(hud->textarea.width, 1080);
    EXPECT_EQ(hud->textarea.height, 20);
    EXPECT_EQ(hud->labelText(), "") << "no game manager";
    auto* gm = build({{"name", "GM"}, {"components", {{{"type", "GameManager"}}}}})->getComponent<GameManager>();
    auto* player = world().create("Player")->addComponent<PlayerController>();
    frame();
    gm->player = player;
    player->score = 1250;
    const struct {
        GameMode mode;
        const char* label;
    } cases[] = {{GameMode::Playing, "Score:1250"}, {GameMode::Paused, ""}, {GameMode::GameOver, ""}};
    // The player and its 1250 points stay in place for each case, so an empty label comes from the
    // mode alone.
    for (const auto& c : cases) {
        gm->mode = c.mode;
        EXPECT_EQ(hud->labelText(), c.label);
    }
    // The table ends on GameOver, which would blank the label and hide the fraction check.
    gm->mode = GameMode::Playing;
    player->score = 12.5f;
    EXPECT_EQ(hud->labelText(), "Score:12.5");
    // The mode is still Playing, so only the missing player empties the label.
    gm->player = nullptr;
    EXPECT_EQ(hud->labelText(), "");
    frame();  // drawing through the GUI pass
}

}  // namespace
}  // namespace th::test
