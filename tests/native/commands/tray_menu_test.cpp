// The tray menu as data, its commands and the tray icon's notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "app/tray_menu.h"

namespace {

// The ids of the checked items of a menu, sub-menus included.
void collectChecked(const std::vector<TrayMenuEntry>& entries, std::vector<uint16_t>& out) {
  // The walk is depth-first, so each entry's own check comes before those of its children. The
  // expected lists below depend on that order, for example 2001, then 2103, then 2304.
  for (const TrayMenuEntry& e : entries) {
    if (e.kind == TrayMenuEntry::Item && e.checked) out.push_back(e.id);
    // Every entry is searched, not only sub-menus. A plain item has an empty list, so this call
    // returns at once.
    collectChecked(e.items, out);
  }
}

// Only the top level is searched, and the title must match exactly.
const TrayMenuEntry& subMenu(const std::vector<TrayMenuEntry>& menu, const std::wstring& title) {
  for (const TrayMenuEntry& e : menu) {
    if (e.kind == TrayMenuEntry::SubMenu && e.text == title) return e;
  }
  // A missing title marks the test failed but lets it go on. The static empty entry keeps the
  // returned reference valid, and callers loop over zero items.
  static const TrayMenuEntry none;
  ADD_FAILURE() << "no sub-menu with that title";
  return none;
}

}  // namespace

TEST(TrayMenu, LayoutTextsAndOrderAreFixed) {
  // The three arguments are the settings, whether focus is on, and whether the program runs
  // packaged. Here all three are defaults or false.
  const std::vector<TrayMenuEntry> menu = buildTrayMenu(Settings{}, false, false);
  struct Row {
    TrayMenuEntry::Kind kind;
    uint16_t id;
    std::wstring text;
    size_t children;
  };
  // Sub-menus and the separator carry id 0. Their child counts of 5 and 4 are checked item by item
  // further down.
  const Row expected[] = {
      {TrayMenuEntry::Item, 2001, L"鼠标聚焦  (Alt + Space)", 0},
      {TrayMenuEntry::Item, 2002, L"测试开盖 GPU 模糊", 0},
      {TrayMenuEntry::SubMenu, 0, L"视野残留", 5},
      {TrayMenuEntry::SubMenu, 0, L"休眠视觉预设", 4},
      {TrayMenuEntry::Item, 2201, L"效果设置\u2026", 0},
      {TrayMenuEntry::Item, 2202, L"氛围与擦亮设置\u2026", 0},
      {TrayMenuEntry::Item, 2005, L"检查更新\u2026", 0},
      {TrayMenuEntry::Separator, 0, L"", 0},
      {TrayMenuEntry::Item, 2003, L"退出 Halcyra", 0},
  };
  // This is an ASSERT so the loop below cannot index past the end of either array.
  ASSERT_EQ(menu.size(), std::size(expected));
  for (size_t i = 0; i < menu.size(); ++i) {
    EXPECT_EQ(menu[i].kind, expected[i].kind) << i;
    EXPECT_EQ(menu[i].id, expected[i].id) << i;
    EXPECT_EQ(menu[i].text, expected[i].text) << i;
    EXPECT_EQ(menu[i].items.size(), expected[i].children) << i;
  }

  // The residual items run in order of length. Their ids 2101 to 2105 match the values 800 to 6000
  // that trayCommandFor returns for them.
  const std::pair<uint16_t, std::wstring> residual[] = {
      {2101, L"短 \u00b7 0.8 秒"}, {2102, L"标准 \u00b7 1.8 秒"}, {2103, L"慢 \u00b7 3.0 秒"},
      {2104, L"很慢 \u00b7 4.5 秒"}, {2105, L"极慢 \u00b7 6.0 秒"}};
  const std::pair<uint16_t, std::wstring> presets[] = {
      {2301, L"雾气"}, {2302, L"黑白云洞"}, {2303, L"柔和渐变"}, {2304, L"深夜暗幕"}};
  // Positions 2 and 3 are the two sub-menus in the layout table above.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(menu[2].items[i].id, residual[i].first);
    EXPECT_EQ(menu[2].items[i].text, residual[i].second);
  }
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(menu[3].items[i].id, presets[i].first);
    EXPECT_EQ(menu[3].items[i].text, presets[i].second);
  }
}

// Presets map to ids by position: preset n checks 2301 + n. A residual item is checked only when
// residualMs equals its length exactly, so 3800, 1801, 300 and 10000 check none of them.
TEST(TrayMenu, ChecksFollowTheStateItOpensWith) {
  struct Case {
    const char* what;
    bool focusOn;
    uint32_t residualMs;
    uint32_t preset;
    std::vector<uint16_t> checked;
  } cases[] = {
      {"defaults: no residual preset matches 3800", false, 3800, 0, {2301}},
      {"focus on", true, 3800, 0, {2001, 2301}},
      {"short residual", false, 800, 1, {2101, 2302}},
      {"standard residual", false, 1800, 2, {2102, 2303}},
      {"slow residual", true, 3000, 3, {2001, 2103, 2304}},
      {"slower residual", false, 4500, 0, {2104, 2301}},
      {"slowest residual", false, 6000, 3, {2105, 2304}},
      {"a value between presets", false, 1801, 2, {2303}},
      {"the lower clamp bound", false, 300, 1, {2302}},
      {"the upper clamp bound", false, 10000, 1, {2302}},
  };
  for (const Case& c : cases) {
    // A fresh Settings for each case, so only residualMs and preset differ from the defaults.
    Settings s;
    s.residualMs = c.residualMs;
    s.preset = c.preset;
    std::vector<uint16_t> checked;
    collectChecked(buildTrayMenu(s, c.focusOn, false), checked);
    EXPECT_EQ(checked, c.checked) << c.what << " residual=" << c.residualMs;
  }
}

TEST(TrayMenu, ExactlyOnePresetIsCheckedForEveryStoredPreset) {
  // Stored presets 0 to 3 are the four entries of the preset sub-menu.
  for (uint32_t preset = 0; preset <= 3; ++preset) {
    Settings s;
    s.preset = preset;
    const std::vector<TrayMenuEntry> menu = buildTrayMenu(s, false, false);
    int count = 0;
    // The sub-menu is found by title rather than index. An empty result counts 0 and fails.
    for (const TrayMenuEntry& e : subMenu(menu, L"休眠视觉预设").items) count += e.checked ? 1 : 0;
    EXPECT_EQ(count, 1) << preset;
  }
}

TEST(TrayMenu, UpdateTextFollowsThePackageIdentity) {
  for (bool packaged : {false, true}) {
    const std::vector<TrayMenuEntry> menu = buildTrayMenu(Settings{}, false, packaged);
    // Only the text changes with packaging. The id stays CmdUpdate, which the layout test pins at
    // 2005.
    EXPECT_EQ(menu[6].id, CmdUpdate);
    EXPECT_EQ(menu[6].text, packaged ? L"Microsoft Store 更新\u2026" : L"检查更新\u2026");
  }
}

// value carries the residual length in ms or the preset index. It is 0 for actions that take none.
TEST(TrayCommands, EachIdNamesItsActionAndOthersPassOn) {
  struct Case {
    uint32_t id;
    TrayAction action;
    uint32_t value;
  } cases[] = {
      {2001, TrayAction::ToggleFocus, 0},     {2002, TrayAction::LidTest, 0},
      {2003, TrayAction::Exit, 0},            {2005, TrayAction::Update, 0},
      {2101, TrayAction::ResidualPreset, 800}, {2102, TrayAction::ResidualPreset, 1800},
      {2103, TrayAction::ResidualPreset, 3000}, {2104, TrayAction::ResidualPreset, 4500},
      {2105, TrayAction::ResidualPreset, 6000}, {2201, TrayAction::EffectSettings, 0},
      {2202, TrayAction::AtmosphereSettings, 0}, {2301, TrayAction::AtmospherePreset, 0},
      {2302, TrayAction::AtmospherePreset, 1}, {2303, TrayAction::AtmospherePreset, 2},
      {2304, TrayAction::AtmospherePreset, 3},
      // Gaps and neighbours of the table are not commands.
      {0, TrayAction::None, 0},               {2000, TrayAction::None, 0},
      {2004, TrayAction::None, 0},            {2100, TrayAction::None, 0},
      {2106, TrayAction::None, 0},            {2203, TrayAction::None, 0},
      {2300, TrayAction::None, 0},            {2305, TrayAction::None, 0},
      {0x10000 + 2001, TrayAction::None, 0},  {0xFFFF, TrayAction::None, 0},
  };
  // 0x10000 + 2001 would read as 2001 if the id were cut to 16 bits. It must still give None.
  for (const Case& c : cases) {
    const TrayCommand got = trayCommandFor(c.id);
    EXPECT_EQ(got.action, c.action) << c.id;
    EXPECT_EQ(got.value, c.value) << c.id;
  }
}

// Top-level items give 6 ids, because the separator and the two sub-menu headers are skipped. The
// sub-menus add 5 and 4, so 15 in all.
TEST(TrayCommands, EveryMenuItemIsACommand) {
  std::vector<uint16_t> ids;
  for (const TrayMenuEntry& e : buildTrayMenu(Settings{}, false, false)) {
    if (e.kind == TrayMenuEntry::Item) ids.push_back(e.id);
    // Children are taken one level deep and pushed whatever their kind.
    for (const TrayMenuEntry& sub : e.items) ids.push_back(sub.id);
  }
  EXPECT_EQ(ids.size(), 15u);
  for (uint16_t id : ids) EXPECT_NE(trayCommandFor(id).action, TrayAction::None) << id;
}

TEST(TrayNotifications, OnlyReleaseMenuKeyAndDoubleClickAreHandled) {
  // Only a released right button, the menu key and a left double click act. Every other message,
  // single clicks included, passes on.
  const std::pair<uint32_t, TrayNotification> cases[] = {
      {0x0205, TrayNotification::ShowMenu},     // right button released
      {0x007B, TrayNotification::ShowMenu},     // context-menu key
      {0x0203, TrayNotification::ToggleFocus},  // left double click
      {0x0201, TrayNotification::PassOn},       // a single left click: down ...
      {0x0202, TrayNotification::PassOn},       // ... and up
      {0x0204, TrayNotification::PassOn},       // right button pressed
      {0x0206, TrayNotification::PassOn},       // right double click
      {0x0200, TrayNotification::PassOn},       // mouse move
      {0x0400, TrayNotification::PassOn},       // NIN_SELECT of newer notification versions
  };
  // The message is streamed so a failure names the case.
  for (const auto& [message, expected] : cases) EXPECT_EQ(classifyTrayNotification(message), expected) << message;
}
