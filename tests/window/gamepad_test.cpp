// SPDX-FileCopyrightText: The Torvane 2022 developers
// SPDX-License-Identifier: MIT

// A game controller plays the keys: its buttons and stick as the rules see them, driven
// through SDL's virtual joystick on a window of the "dummy" video driver, and the pad-to-keys
// table itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "runtime/sdl_gamepad.h"
#include "runtime/sdl_runtime.h"
#include "shell/frame_loop.h"
#include "shell/take_over.h"
#include "world/game.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

// ---- the table ---------------------------------------------------------------------------

struct PadCase {
  // Printed when a row's expectation fails, so it is the only way to tell which control broke.
  const char* what;
  PadState pad;
  // The list does not own its codes: they live only as long as the array the row was written in,
  // so a row copied out to outlive that array would be left with dangling keys.
  std::initializer_list<int> keys;
};

// Starts from a default PadState and lets the row change only the control it names. The plain
// function pointer accepts the rows' lambdas because they capture nothing.
PadState pad_with(void (*set)(PadState&)) {
  PadState pad;
  set(pad);
  return pad;
}

TEST(PadKeys, EachControlHoldsItsKey) {
  const PadCase cases[] = {
      {"nothing held", PadState{}, {}},
      {"D-pad up", pad_with([](PadState& p) { p.up = true; }), {SCAN_W}},
      {"D-pad down", pad_with([](PadState& p) { p.down = true; }), {SCAN_S}},
      {"D-pad left", pad_with([](PadState& p) { p.left = true; }), {SCAN_A}},
      {"D-pad right", pad_with([](PadState& p) { p.right = true; }), {SCAN_D}},
      {"stick up", pad_with([](PadState& p) { p.stick_y = -32768; }), {SCAN_W}},
      {"stick down right",
       pad_with([](PadState& p) { p.stick_x = 20000, p.stick_y = 20000; }),
       {SCAN_S, SCAN_D}},
      {"stick left just past the dead zone",
       pad_with([](PadState& p) { p.stick_x = -STICK_DEAD_ZONE - 1; }),
       {SCAN_A}},
      // Held from a quarter of the travel on, not from half of it: a third holds the key, a
      // fifth is still rest.
      {"stick a third of its travel right",
       pad_with([](PadState& p) { p.stick_x = 32767 / 3; }),
       {SCAN_D}},
      {"stick a third of its travel up",
       pad_with([](PadState& p) { p.stick_y = -32767 / 3; }),
       {SCAN_W}},
      {"stick a fifth of its travel left and down",
       pad_with([](PadState& p) { p.stick_x = -32767 / 5, p.stick_y = 32767 / 5; }),
       {}},
      {"stick at the dead zone's edge",
       pad_with([](PadState& p) { p.stick_x = STICK_DEAD_ZONE, p.stick_y = -STICK_DEAD_ZONE; }),
       {}},
      {"south button", pad_with([](PadState& p) { p.south = true; }), {SCAN_SPACE}},
      {"east button", pad_with([](PadState& p) { p.east = true; }), {SCAN_E}},
      {"west button", pad_with([](PadState& p) { p.west = true; }), {SCAN_E}},
      {"back", pad_with([](PadState& p) { p.back = true; }), {SCAN_ESCAPE}},
      {"start", pad_with([](PadState& p) { p.start = true; }), {SCAN_PAD_START}},
  };
  for (const PadCase& c : cases) {
    KeySet expected;
    for (int key : c.keys) expected.set(key);
    EXPECT_EQ(keys_from_pad(c.pad), expected) << c.what;
  }
}

// Sets or (nullptr) unsets an environment variable for one test, then puts it back.
class ScopedEnv {
 public:
  // Keeps the name's pointer, not a copy, so the name must outlive the object; string literals do.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    // Copied before the variable is changed, since setenv and unsetenv may invalidate what getenv
    // returned.
    if (had_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Tells a variable that was unset from one set to an empty string, which old_ alone cannot.
  bool had_;
  std::string old_;
};

// Only an absolute XDG_CONFIG_HOME counts: unset, empty or relative, it gives way to .config under
// HOME. With neither to go by, the path is empty.
TEST(PadMappingFile, LivesUnderTheConfigFolder) {
  struct Case {
    const char* xdg_config_home;
    const char* home;
    const char* path;
  };
  const Case cases[] = {
      {"/cfg", "/home/p", "/cfg/torvane/gamecontrollerdb.txt"},
      {nullptr, "/home/p", "/home/p/.config/torvane/gamecontrollerdb.txt"},
      {"", "/home/p", "/home/p/.config/torvane/gamecontrollerdb.txt"},
      {"relative/cfg", "/home/p", "/home/p/.config/torvane/gamecontrollerdb.txt"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    // Both guards end with the iteration, so each row starts from the tester's own environment and
    // not from the previous row's.
    ScopedEnv config("XDG_CONFIG_HOME", c.xdg_config_home);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(gamepad_mapping_path(), c.path)
        << (c.xdg_config_home ? c.xdg_config_home : "(unset)") << " " << (c.home ? c.home : "");
  }
}

// ---- a virtual pad playing the real rules ------------------------------------------------

constexpr int PAD_AXES = SDL_CONTROLLER_AXIS_MAX;
// As many virtual buttons as SDL names for a controller, so press can pass an
// SDL_GameControllerButton as the raw button number.
constexpr int PAD_BUTTONS = SDL_CONTROLLER_BUTTON_MAX;
constexpr Sint16 PAST_DEAD_ZONE = 20000;
// Must not exceed STICK_DEAD_ZONE, just as PAST_DEAD_ZONE must lie beyond it, or the stick test
// loses its two sides.
constexpr Sint16 INSIDE_DEAD_ZONE = 6000;

// Each test starts the game, plugs in a pad, changes its controls and then plays passes; a change
// shows in the keys and the game only after a pass. The working folder, the SDL drivers and the
// config folder are set before the runtime is created.
class GamepadPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_folder_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "torvane-pad-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    folder_ = mkdtemp(pattern.data());
    fs::create_directories(folder_ / "data");
    std::ofstream(folder_ / "data" / "mapa.px");  // an empty level: nothing but the ship
    fs::current_path(folder_);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy driver's window never has the keyboard focus, without which SDL lets a pad's
    // presses through only when told to.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);  // no mapping file of the tester's
  }

  // An ASSERT leaves only the function it stands in, so tests wrap this call in
  // ASSERT_NO_FATAL_FAILURE to stop when start-up fails.
  void start_game(bool gamepad = true) {
    SdlChoices choices;
    choices.gamepad = gamepad;
    rt_ = std::make_unique<SdlRuntime>(false, true, choices);
    game_ = std::make_unique<world::Game>();
    ASSERT_TRUE(shell::start_up(*game_, *rt_, ANSWER_YES));
    ASSERT_EQ(rt_->display_fault(), "");
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);  // for the virtual pads, even when the game has none
  }

  // The order matters: the pad is closed while SDL still runs, and the temporary folder is left
  // before it is deleted. rt_ is null if the test never got as far as creating it.
  void TearDown() override {
    unplug();
    if (rt_) rt_->shutdown_runtime();
    SDL_Quit();
    fs::current_path(saved_folder_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // A pad SDL knows as a game controller.
  void plug_in() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = PAD_AXES;
    desc.nbuttons = PAD_BUTTONS;
    // One bit per axis, from bit 0 up: six axes give (1 << 6) - 1 = 0x3f.
    desc.axis_mask = (1u << PAD_AXES) - 1;
    desc.button_mask = (1u << PAD_BUTTONS) - 1;
    desc.name = "Test Pad";
    attach(desc);
  }

  // A stick SDL has no mapping for: four buttons and two axes.
  void plug_in_unknown_stick() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 2;
    desc.nbuttons = 4;
    desc.vendor_id = 0x1234;
    desc.product_id = 0x5678;
    desc.name = "Odd Stick";
    attach(desc);
  }

  // Keeps the index, needed to detach the pad, and an open handle, through which press and tilt
  // set its controls.
  void attach(const SDL_VirtualJoystickDesc& desc) {
    pad_index_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(pad_index_, 0) << SDL_GetError();
    pad_ = SDL_JoystickOpen(pad_index_);
    ASSERT_NE(pad_, nullptr) << SDL_GetError();
  }

  // Does nothing without a pad, so TearDown can call it after a test has already unplugged. The
  // handle is closed before the device goes.
  void unplug() {
    if (pad_index_ < 0) return;
    if (pad_ != nullptr) SDL_JoystickClose(pad_);
    pad_ = nullptr;
    SDL_JoystickDetachVirtual(pad_index_);
    pad_index_ = -1;
  }

  // SDL applies the value at its next joystick update, so it reaches the game in the following
  // pass. It stays until set again.
  void press(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(pad_, button, down ? 1 : 0);
  }
  void tilt(Sint16 x) { SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX, x); }

  // Stops at the first pass that returns false and marks the test failed.
  void play(int passes) {
    for (int i = 0; i < passes; ++i) ASSERT_TRUE(shell::run_frame_pass(*game_, *rt_));
  }

  int shots() const {  // projectiles: the level is empty, so every one is the ship's
    int count = 0;
    for (const world::Entity& e : game_->entity_table) count += e.kind == world::KIND_PROJECTILE;
    return count;
  }
  float ship_x() const { return game_->entity_table[world::PLAYER_SLOT].x; }
  // Reads the runtime's snapshot, so it tells what the game saw in the latest pass, not what the
  // pad holds now.
  bool key(int code) const { return rt_->keyboard_snapshot()[code]; }

  fs::path saved_folder_;
  fs::path folder_;
  std::unique_ptr<SdlRuntime> rt_;
  std::unique_ptr<world::Game> game_;
  int pad_index_ = -1;
  SDL_Joystick* pad_ = nullptr;
};

TEST_F(GamepadPlay, SouthButtonFiresAVolleyInThePassItIsPressed) {
  ASSERT_NO_FATAL_FAILURE(start_game());
  plug_in();
  play(2);
  // With no shots before the press, those counted after the single next pass can only come from
  // it.
  ASSERT_EQ(shots(), 0);
  press(SDL_CONTROLLER_BUTTON_A, true);
  play(1);
  EXPECT_TRUE(key(SCAN_SPACE));
  EXPECT_GT(shots(), 0);
}

TEST_F(GamepadPlay, StickPastTheDeadZoneMovesTheShipAndInsideItDoesNot) {
  ASSERT_NO_FATAL_FAILURE(start_game());
  plug_in();
  play(2);
  const float start = ship_x();
  tilt(INSIDE_DEAD_ZONE);
  play(5);
  // Exact equality is meant: inside the dead zone the ship may not creep at all.
  EXPECT_EQ(ship_x(), start);
  EXPECT_FALSE(key(SCAN_D));
  tilt(PAST_DEAD_ZONE);
  play(5);
  EXPECT_TRUE(key(SCAN_D));
  EXPECT_GT(ship_x(), start);
}

TEST_F(GamepadPlay, UnpluggingReleasesEveryKeyThePadHeld) {
  ASSERT_NO_FATAL_FAILURE(start_game());
  plug_in();
  play(1);
  press(SDL_CONTROLLER_BUTTON_A, true);
  press(SDL_CONTROLLER_BUTTON_B, true);
  press(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  tilt(PAST_DEAD_ZONE);
  play(1);
  // Proves all four keys were down, from buttons, D-pad and stick alike; otherwise the empty
  // snapshot below would prove nothing.
  ASSERT_TRUE(key(SCAN_SPACE) && key(SCAN_E) && key(SCAN_W) && key(SCAN_D));
  unplug();
  play(1);
  EXPECT_TRUE(rt_->keyboard_snapshot().none());
}

TEST_F(GamepadPlay, APadPluggedInDuringPlayIsTakenUp) {
  ASSERT_NO_FATAL_FAILURE(start_game());
  play(3);  // no pad yet
  plug_in();
  // Pressed before any pass has seen the pad, so one pass must both take it up and read it.
  press(SDL_CONTROLLER_BUTTON_A, true);
  play(1);
  EXPECT_TRUE(key(SCAN_SPACE));
  unplug();
  play(1);
  plug_in();  // plugged back
  // Another button than the first time, so the key expected cannot be left over from the earlier
  // pad.
  press(SDL_CONTROLLER_BUTTON_X, true);
  play(1);
  EXPECT_TRUE(key(SCAN_E));
}

// start_game brings up SDL's joysticks even here, so the pad exists and only the player's choice
// keeps its key up.
TEST_F(GamepadPlay, NoGamepadLeavesEveryPadAlone) {
  ASSERT_NO_FATAL_FAILURE(start_game(false));
  plug_in();
  press(SDL_CONTROLLER_BUTTON_A, true);
  play(2);
  EXPECT_FALSE(key(SCAN_SPACE));
}

// While a replay is watched the pad gives its buttons: Back takes the watch over (the loop's
// take-over key, never a key for the rules), B ends it as Escape does and Start pauses it as P
// does; none of the pad's buttons steers the watched ship, and in the player's own play B is
// no Escape.
TEST_F(GamepadPlay, DuringAWatchBackTakesOverBEndsAndStartPauses) {
  ASSERT_NO_FATAL_FAILURE(start_game());
  rt_->set_pad_as_buttons(true);
  plug_in();
  KeySet watched;
  watched.set(SCAN_D);
  struct Case {
    const char* what;
    SDL_GameControllerButton button;
    bool takes_over;
    int watch_key;  // what the watch reads of it, or none
  };
  const Case cases[] = {
      {"Back", SDL_CONTROLLER_BUTTON_BACK, true, -1},
      {"B", SDL_CONTROLLER_BUTTON_B, false, SCAN_ESCAPE},
      {"Start", SDL_CONTROLLER_BUTTON_START, false, SCAN_P},
      {"A", SDL_CONTROLLER_BUTTON_A, false, -1},
      {"D-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, false, -1},
  };
  for (const Case& c : cases) {
    press(c.button, true);
    rt_->set_watched_keys(watched);
    rt_->poll_keyboard();  // what a watched pass reads
    EXPECT_EQ(shell::take_over_held(rt_->real_keys()), c.takes_over) << c.what;
    KeySet expected = watched;
    if (c.watch_key >= 0) expected.set(static_cast<size_t>(c.watch_key));
    EXPECT_EQ(rt_->keyboard_snapshot(), expected) << c.what;
    press(c.button, false);
  }
  rt_->use_real_keyboard();
  press(SDL_CONTROLLER_BUTTON_B, true);
  play(1);
  EXPECT_FALSE(key(SCAN_ESCAPE));
  EXPECT_TRUE(key(SCAN_PAD_B));
}

TEST_F(GamepadPlay, ThePlayersMappingFileMakesAnUnknownStickAPad) {
  // Plugged in before the start, so that its identity can go into the file the game reads.
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);
  plug_in_unknown_stick();
  // A GUID is 32 hex digits, plus the terminating zero.
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(pad_index_), guid, sizeof guid);
  fs::create_directories(folder_ / "torvane");
  // The unnamed stream closes at the end of this statement, so the file is complete before
  // start_game. SetUp made folder_ the config folder, hence the torvane folder directly inside it.
  std::ofstream(folder_ / "torvane" / GAMEPAD_MAPPING_FILE)
      << "# the player's own pads\n"
      << guid << ",Odd Stick,a:b0,b:b1,x:b2,back:b3,leftx:a0,lefty:a1,platform:Linux,\n";
  ASSERT_NO_FATAL_FAILURE(start_game());
  SDL_JoystickSetVirtualButton(pad_, 0, 1);  // mapped as the south button
  play(1);
  EXPECT_TRUE(key(SCAN_SPACE));
}

}  // namespace
}  // namespace runtime
