// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// Collisions and power-ups in the running game: a capsule shot free and collected with and
// without charge, and the ship destroyed, after which the world stands still but lives on.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "e2e/gameplay2_scenes.h"

namespace {

using namespace gameplay2_e2e;
using e2e::run_game;

constexpr int CAPSULE_BEHAVIOUR = 3;

struct CapsuleRun {
  e2e::GameRun run;
  int destroyed = 0;  // pass in which the carrier became a capsule
  int collected = 0;  // pass in which the ship took it
  int capsule_slot = 0;
};

// A capsule carrier drifts in on the ship's row; one shot at pass 70 destroys it, and from
// pass 150 the ship flies right into the capsule, holding the fire key or not.
CapsuleRun shoot_and_collect(const std::string& script) {
  Enemy carrier{.frame = 58, .radius = 16, .hp = 0, .drops_capsule = 1};
  CapsuleRun c{run_game({.args = {"--frames", "700", "--seed", "1"},
                         .input_script = script,
                         .level = level({cell(1, 8, carrier)})})};
  const Match capsule = both(with("kind", 5), with("behaviour", CAPSULE_BEHAVIOUR));
  for (int p = 1; p <= static_cast<int>(c.run.trace.size()); ++p) {
    const auto found = live_where(pass_at(c.run, p), capsule);
    if (!c.destroyed && !found.empty()) {
      c.destroyed = p;
      c.capsule_slot = static_cast<int>(found[0][0]);
    } else if (c.destroyed && !c.collected && found.empty()) {
      c.collected = p;
    }
  }
  return c;
}

void expect_destroyed_into_capsule(const CapsuleRun& c) {
  ASSERT_NE(c.destroyed, 0) << "the carrier never became a capsule";
  const auto& pass = pass_at(c.run, c.destroyed);
  EXPECT_TRUE(sounded(pass, 2));  // the shot struck
  EXPECT_TRUE(sounded(pass, 3));  // and left a capsule
  EXPECT_FALSE(sounded(pass, 1));
  const auto capsule = e2e::live_slot(pass, c.capsule_slot);
  EXPECT_EQ(field(capsule, "frame"), 51);
  EXPECT_EQ(field(capsule, "layer"), 1);
  EXPECT_EQ(field(capsule, "vx"), -5);
  EXPECT_EQ(field(capsule, "radius"), 15);
  const auto explosions = live_where(pass, with("frame_first", 162));
  ASSERT_EQ(explosions.size(), 1u);
  EXPECT_EQ(field(explosions[0], "x"), field(capsule, "x"));
  EXPECT_EQ(field(explosions[0], "y"), field(capsule, "y"));
  // Until it is collected the capsule drifts left half a pixel a pass.
  const auto later = e2e::live_slot(pass_at(c.run, c.destroyed + 10), c.capsule_slot);
  EXPECT_EQ(field(later, "x"), field(capsule, "x") - 5.0);
  ASSERT_NE(c.collected, 0) << "the ship never reached the capsule";
}

TEST(Gameplay2Capsule, CollectedWithoutChargeMovesTheSelectionOn) {
  const auto c = shoot_and_collect("70 SPACE\n71\n150 D\n");
  ASSERT_EQ(c.run.exit_code, 0) << c.run.err;
  expect_destroyed_into_capsule(c);
  const auto& before = pass_at(c.run, c.collected - 1);
  const auto& pass = pass_at(c.run, c.collected);
  EXPECT_EQ(before["player_stats"]["powerup_selected"], 10);
  EXPECT_EQ(pass["globals"]["charge_ready"], 0);
  EXPECT_TRUE(sounded(pass, 5));
  EXPECT_FALSE(sounded(pass, 6));
  EXPECT_EQ(pass["player_stats"]["powerup_selected"], 9);
  EXPECT_EQ(pass["player_stats"]["powerup_shown"], 9);
  EXPECT_EQ(pass["player_stats"]["ship_speed"], 10);
  // The fire-rate item now animates; the speed item is held on its first frame.
  EXPECT_EQ(field(e2e::live_slot(pass, 1015), "anim_mode"), 1);
  EXPECT_EQ(field(e2e::live_slot(pass, 1014), "anim_mode"), 0);
  EXPECT_EQ(field(e2e::live_slot(pass, 1014), "frame"), 180);
}

TEST(Gameplay2Capsule, CollectedWhileChargedAppliesTheHighlightedUpgrade) {
  const auto c = shoot_and_collect("70 SPACE\n150 SPACE D\n");
  ASSERT_EQ(c.run.exit_code, 0) << c.run.err;
  expect_destroyed_into_capsule(c);
  const auto& pass = pass_at(c.run, c.collected);
  EXPECT_EQ(pass["globals"]["charge_ready"], 1);
  EXPECT_TRUE(sounded(pass, 6));
  EXPECT_FALSE(sounded(pass, 5));
  EXPECT_EQ(pass_at(c.run, c.collected - 1)["player_stats"]["ship_speed"], 10);
  EXPECT_EQ(pass["player_stats"]["ship_speed"], 11);
  EXPECT_EQ(pass["player_stats"]["powerup_selected"], 10);
  EXPECT_EQ(pass_at(c.run, c.collected + 1)["globals"]["charge_ready"], 1);  // still charged
}

TEST(Gameplay2Destruction, ShipDestroyedFreezesTheWorldWhileEffectsLiveOn) {
  // A heavy striker rams the ship; Escape at pass 700 ends the run.
  Enemy ram{.kind = 2, .vx = -45, .frame = 54, .radius = 16, .hp = 1000, .damage = 150};
  const auto run = run_game({.args = {"--frames", "1000", "--seed", "5"},
                             .input_script = "700 ESCAPE\n",
                             .level = level({cell(1, 8, ram)})});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(run.trace.size(), 699u);  // Escape still quits

  int gone = 0;
  for (int p = 1; p <= 699 && !gone; ++p)
    if (e2e::live_slot(pass_at(run, p), SHIP_SLOT).is_null()) gone = p;
  ASSERT_NE(gone, 0) << "the ship survived";
  ASSERT_LT(gone, 400);

  const auto& death = pass_at(run, gone);
  EXPECT_TRUE(sounded(death, 1));
  const auto explosions = live_where(death, with("frame_first", 162));
  ASSERT_EQ(explosions.size(), 1u);
  EXPECT_EQ(field(explosions[0], "x"), 100.0);
  EXPECT_EQ(field(explosions[0], "y"), 250.0);
  const int explosion_slot = static_cast<int>(explosions[0][0]);

  // From then on nothing moves or scrolls: any entity seen in two passes stands still.
  const auto scroll = death["globals"]["scroll_position"];
  for (int p = gone + 1; p <= 699; ++p) {
    const auto& pass = pass_at(run, p);
    ASSERT_EQ(pass["globals"]["scroll_position"], scroll);
    ASSERT_TRUE(e2e::live_slot(pass, SHIP_SLOT).is_null());
    for (const auto& entry : pass_at(run, p - 1)["live"]) {
      const auto now = e2e::live_slot(pass, static_cast<int>(entry[0]));
      if (now.is_null() || field(now, "frame_first") != field(entry, "frame_first")) continue;
      ASSERT_EQ(field(now, "x"), field(entry, "x")) << "pass " << p << " slot " << entry[0];
      ASSERT_EQ(field(now, "y"), field(entry, "y")) << "pass " << p << " slot " << entry[0];
    }
  }

  // The explosion plays through its five frames and clears itself.
  std::set<double> explosion_frames;
  for (int p = gone; p <= gone + 40; ++p) {
    const auto boom = e2e::live_slot(pass_at(run, p), explosion_slot);
    if (!boom.is_null() && field(boom, "frame_first") == 162)
      explosion_frames.insert(field(boom, "frame"));
  }
  EXPECT_EQ(explosion_frames, (std::set<double>{162, 163, 164, 165, 166}));
  EXPECT_TRUE(live_where(pass_at(run, gone + 40), with("frame_first", 162)).empty());

  // The ram's blow on the ship left a spark that animates too.
  const auto sparks = live_where(death, both(with("frame_first", 1008), with("x", 112.0)));
  ASSERT_EQ(sparks.size(), 1u);
  const auto spark_later = e2e::live_slot(pass_at(run, gone + 12), static_cast<int>(sparks[0][0]));
  ASSERT_FALSE(spark_later.is_null());
  EXPECT_GT(field(spark_later, "frame"), 1008);

  // Stars that arrive after the ship's end stay at the right edge and still animate.
  std::map<int, std::set<double>> frames_of_new_stars;
  for (int p = gone + 1; p <= 699; ++p) {
    for (const auto& entry : pass_at(run, p)["live"]) {
      const double first = field(entry, "frame_first");
      if (first >= 1020 && first <= 1035 && field(entry, "x") == 800.0)
        frames_of_new_stars[static_cast<int>(entry[0])].insert(field(entry, "frame"));
    }
  }
  bool animated = false;
  for (const auto& [slot, frames] : frames_of_new_stars) animated = animated || frames.size() > 1;
  EXPECT_TRUE(animated);
}

}  // namespace
