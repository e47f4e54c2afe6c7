// The settings windows' decisions: where they open, the order in which Save
// checks their fields, what each field shows, and what an accepted Save
// changes. Ranges, readers and messages are written out here as the windows
// must have them, apart from the program's own tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fake_ini.h"
#include "log_capture.h"
#include "settings_key_table.h"
#include "settings_ui/forms.h"
#include "settings_ui/rows.h"

namespace {

// Selects how a typed number turns into its stored setting; see stored().
enum class Reader { Seconds, Float, Percent };

// One edit field of a window as it must be: its Save step, reader and range
// as typed, the message of its step, and the setting it fills.
struct WrittenField {
  // This is the 1-based Save step that checks the field. It also indexes the window's message list
  // as step - 1.
  int step;
  // The edit control id, used as the key of TextForm texts and as the entry recorded in reads.
  int id;
  Reader reader;
  // Both bounds are inclusive and are in the units the user types, seconds or percent, not in the
  // stored units.
  double min;
  double max;
  // Reads the setting back as a double, so that fields of every type compare the same way.
  double (*field)(const Settings&);
};

// Builds a captureless lambda, which converts to the plain function pointer that field expects.
#define FIELD(member) [](const Settings& s) { return static_cast<double>(s.member); }

// In the order Save reads them.
const WrittenField kEffectFields[] = {
    {1, 3101, Reader::Seconds, 0.3, 10, FIELD(residualMs)},
    {2, 3113, Reader::Seconds, 0.05, 3, FIELD(focusInMs)},
    {2, 3114, Reader::Seconds, 0.05, 3, FIELD(focusOutMs)},
    {3, 3115, Reader::Float, 100, 3000, FIELD(normalRangePx)},
    {3, 3116, Reader::Float, 1, 9.5, FIELD(normalMaxBlur)},
    {3, 3120, Reader::Float, 100, 2000, FIELD(semanticExtraRangePx)},
    {4, 3117, Reader::Float, 0.5, 9.5, FIELD(windowInnerBlur)},
    {4, 3118, Reader::Float, 1, 9.5, FIELD(windowOuterBlur)},
    {4, 3119, Reader::Float, 0, 400, FIELD(windowEdgeFeatherPx)},
    {5, 3103, Reader::Seconds, 0.3, 10, FIELD(dwellThresholdMs)},
    {5, 3104, Reader::Seconds, 1, 60, FIELD(dwellResidualMs)},
    {6, 3108, Reader::Seconds, 3, 120, FIELD(sleepDelayMs)},
    {6, 3109, Reader::Seconds, 0.3, 10, FIELD(sleepStaticMs)},
    {7, 3110, Reader::Float, 2, 120, FIELD(sleepRadiusPx)},
    {7, 3111, Reader::Float, 40, 1600, FIELD(sleepRangePx)},
    {7, 3112, Reader::Float, 1, 9.5, FIELD(sleepMaxBlur)},
};

// There is one message per step of kEffectFields, in step order, so step n's message is entry n -
// 1.
const wchar_t* const kEffectMessages[] = {
    L"普通残留请输入 0.3–10 秒。",
    L"Focus 淡入/淡出请输入 0.05–3 秒。",
    L"普通 Focus：扩散 100–3000 px、模糊 1–9.5、语义附加 100–2000 px。",
    L"窗口层级：模糊 0.5–9.5、边缘过渡 0–400 px。",
    L"持续关注：判定 0.3–10 秒、基础恢复 1–60 秒。",
    L"休眠：进入 3–120 秒、画面静止确认 0.3–10 秒。",
    L"云洞：中心清晰半径 2–120 px、云层扩散 40–1600 px、模糊 1–9.5。",
};

// The atmosphere window's fields, listed in the order its Save reads them.
const WrittenField kAtmosphereFields[] = {
    {1, 3203, Reader::Seconds, 1, 180, FIELD(deepDelayMs)},
    {1, 3204, Reader::Seconds, 1, 180, FIELD(deepFadeMs)},
    {1, 3216, Reader::Seconds, 0.3, 60, FIELD(wakeMs)},
    {2, 3205, Reader::Percent, 0, 100, FIELD(darkness)},
    {2, 3206, Reader::Percent, 0, 100, FIELD(fog)},
    {2, 3207, Reader::Float, 4, 500, FIELD(revealRadiusPx)},
    {2, 3208, Reader::Percent, 0, 100, FIELD(revealStrength)},
    {3, 3210, Reader::Float, 20, 500, FIELD(scrubRadiusPx)},
    {3, 3211, Reader::Percent, 1, 100, FIELD(scrubGain)},
    {3, 3212, Reader::Seconds, 1, 120, FIELD(scrubMaxHoldMs)},
    {3, 3213, Reader::Percent, 0, 100, FIELD(scrubStrength)},
};

// One message for each of the three atmosphere steps.
const wchar_t* const kAtmosphereMessages[] = {
    L"深休眠延迟/渐变请输入 1–180 秒，自然驱散恢复请输入 0.3–60 秒。",
    L"氛围参数范围错误。",
    L"擦亮参数范围错误。",
};

#undef FIELD

// What the setting holds for a typed number: milliseconds for seconds, a
// fraction for a percentage.
double stored(Reader r, double typed) {
  // For example, 0.3 typed seconds store 300 ms and 42 typed percent store 0.42. A Float reader
  // stores the number as typed.
  switch (r) {
    case Reader::Seconds:
      return typed * 1000.0;
    case Reader::Percent:
      return typed / 100.0;
    case Reader::Float:
      break;
  }
  return typed;
}

std::wstring number(double v) {
  wchar_t text[48] = {};
  // %.10g prints values such as 0.05 and 9.5 without trailing zeros, and it keeps min - 0.001
  // distinct from min.
  std::swprintf(text, 48, L"%.10g", v);
  return text;
}

// A window's edit boxes as texts, read with the field grammar; it records the
// order of the reads.
struct TextForm {
  std::map<int, std::wstring> texts;
  // Holds the ids in the order Save asked for them. The tests use it to check that order and that
  // reading stops at the first failure.
  std::vector<int> reads;

  // Wires the two static readers with this object as context, so the form must stay alive while
  // the source is used.
  FieldSource source() { return FieldSource{&TextForm::seconds, &TextForm::floats, this}; }

  static bool seconds(void* ctx, int id, double min, double max, uint32_t& out) {
    auto* self = static_cast<TextForm*>(ctx);
    self->reads.push_back(id);
    // operator[] turns an absent id into an empty text, and the parser rejects that text like any
    // other bad input.
    return parseEditSeconds(self->texts[id], min, max, out);
  }
  static bool floats(void* ctx, int id, double min, double max, float& out) {
    auto* self = static_cast<TextForm*>(ctx);
    self->reads.push_back(id);
    return parseEditFloat(self->texts[id], min, max, out);
  }
};

// Pairs a window's group table and apply function with the fields and messages written out above,
// so that one test body covers both windows.
struct Window {
  const char* name;
  std::span<const FormGroup> (*groups)();
  std::vector<WrittenField> fields;
  std::vector<const wchar_t*> messages;
  void (*apply)(const Settings&, Settings&, EffectState&);
};

std::vector<Window> windows() {
  return {
      {"effect", effectFormGroups, {std::begin(kEffectFields), std::end(kEffectFields)},
       {std::begin(kEffectMessages), std::end(kEffectMessages)}, applyEffectForm},
      {"atmosphere", atmosphereFormGroups, {std::begin(kAtmosphereFields), std::end(kAtmosphereFields)},
       {std::begin(kAtmosphereMessages), std::end(kAtmosphereMessages)}, applyAtmosphereForm},
  };
}

// Every field at a valid text (its lower bound).
TextForm validForm(const Window& w) {
  TextForm form;
  // Each field's minimum lies within its own range, so an untouched form passes every step.
  for (const auto& f : w.fields) form.texts[f.id] = number(f.min);
  return form;
}

}  // namespace

// The origin is the work area's corner plus half the spare width and half the spare height,
// truncated, and never less than left and top. For a 590x905 window in 1920x1040, (1920-590)/2 =
// 665 and (1040-905)/2 = 67.5, which truncates to 67. When the area is 768 high the spare height
// is negative, so y stays at 0. For an area starting at -1920, x is -1920 + 665 = -1255.
TEST(SettingsWindowOrigin, CentredButNeverAboveOrLeftOfTheWorkArea) {
  struct Case {
    const char* what;
    int32_t left, top, right, bottom, width, height;
    int32_t x, y;
  } cases[] = {
      {"effect window, 1920x1080 minus a taskbar", 0, 0, 1920, 1040, 590, 905, 665, 67},
      {"atmosphere window, 1920x1080", 0, 0, 1920, 1080, 520, 690, 700, 195},
      {"effect window taller than 1366x768: caption stays on screen", 0, 0, 1366, 768, 590, 905, 388, 0},
      {"atmosphere window fits 1366x768", 0, 0, 1366, 768, 520, 690, 423, 39},
      {"work area beside a left taskbar", 60, 0, 1366, 768, 590, 905, 418, 0},
      {"narrower and lower than the window", 0, 0, 500, 400, 590, 905, 0, 0},
      {"monitor left of and above the primary", -1920, -1080, 0, -40, 590, 905, -1255, -1013},
      {"odd leftover truncates", 0, 0, 1367, 769, 520, 690, 423, 39},
  };
  for (const auto& c : cases) {
    const WindowOrigin o = settingsWindowOrigin(c.left, c.top, c.right, c.bottom, c.width, c.height);
    EXPECT_EQ(o.x, c.x) << c.what;
    EXPECT_EQ(o.y, c.y) << c.what;
  }
}

// First, an all-valid form proves that the read order matches the written table. Then each field
// alone is set to each bound and to just beyond each bound.
TEST(SettingsForms, FieldsAreReadInTheirOrderWithTheirRangesAndMessages) {
  LogCapture capture;
  for (const Window& w : windows()) {
    SCOPED_TRACE(w.name);
    TextForm all = validForm(w);
    Settings form;
    ASSERT_TRUE(readForm(w.groups(), all.source(), form).ok());
    std::vector<int> order;
    for (const auto& f : w.fields) order.push_back(f.id);
    EXPECT_EQ(all.reads, order);

    for (const WrittenField& f : w.fields) {
      SCOPED_TRACE(f.id);
      // Both bounds are accepted and reach the field.
      for (double bound : {f.min, f.max}) {
        TextForm t = validForm(w);
        t.texts[f.id] = number(bound);
        Settings s;
        ASSERT_TRUE(readForm(w.groups(), t.source(), s).ok()) << bound;
        // The tolerance grows with the value because the setting is a float: 1e-6 times one more
        // than the stored number.
        EXPECT_NEAR(f.field(s), stored(f.reader, bound), 1e-6 * (1 + stored(f.reader, bound))) << bound;
      }
      // Just outside either bound the field fails with its step's message.
      for (double outside : {f.min - 0.001, f.max + 0.001}) {
        TextForm t = validForm(w);
        t.texts[f.id] = number(outside);
        Settings s;
        const FormCheck check = readForm(w.groups(), t.source(), s);
        // A value 0.001 outside the range fails in the field's own step, so the step number and
        // its message pin down the grouping.
        EXPECT_EQ(check.failedGroup, f.step) << outside;
        EXPECT_STREQ(check.message, w.messages[f.step - 1]) << outside;
        // Fields after the failing one are not read.
        EXPECT_EQ(t.reads.back(), f.id);
      }
    }
  }
}

// Steps are checked in order, so when two groups are bad only the lower step is reported, even if
// its field comes later on the form.
TEST(SettingsForms, OnlyTheFirstBadGroupIsReported) {
  struct Case {
    const char* window;
    std::map<int, std::wstring> bad;
    int step;
  } cases[] = {
      {"effect", {{3113, L"0"}, {3103, L"x"}}, 2},           // steps 2 and 5 bad: step 2 alone
      {"effect", {{3112, L"10"}, {3101, L""}}, 1},           // the last and the first group
      {"effect", {{3119, L"  "}}, 4},                        // blanks alone in the edge feather
      {"effect", {{3120, L"99"}, {3117, L"9.6"}}, 3},        // 3120 closes step 3 though it sits lower
      {"effect", {{3110, L"1"}, {3111, L"1601"}}, 7},
      {"atmosphere", {{3213, L"101"}, {3205, L"-1"}}, 2},
      {"atmosphere", {{3216, L"0.29"}, {3211, L"0.5"}}, 1},  // 0.29 s wake, 0.5 % gain
      {"atmosphere", {{3211, L"0.5"}}, 3},
      {"atmosphere", {{3207, L"3"}}, 2},
  };
  for (const Window& w : windows()) {
    for (const auto& c : cases) {
      // Each case names its window and runs against that window only.
      if (std::string(c.window) != w.name) continue;
      TextForm t = validForm(w);
      for (const auto& [id, text] : c.bad) t.texts[id] = text;
      Settings s;
      const FormCheck check = readForm(w.groups(), t.source(), s);
      EXPECT_EQ(check.failedGroup, c.step) << c.window;
      EXPECT_STREQ(check.message, w.messages[c.step - 1]) << c.window;
    }
  }
}

// Each bound passes through the window's apply and then through the save. Every non-bool key
// written must lie within the key table's minimum and maximum, and loading the file must give the
// field's value back.
TEST(SettingsForms, EveryValueAWindowAcceptsIsSavedWithinWhatTheNextLoadAccepts) {
  LogCapture capture;
  for (const Window& w : windows()) {
    for (const WrittenField& f : w.fields) {
      for (double bound : {f.min, f.max}) {
        TextForm t = validForm(w);
        t.texts[f.id] = number(bound);
        Settings form;
        ASSERT_TRUE(readForm(w.groups(), t.source(), form).ok());
        Settings s;
        EffectState e;
        w.apply(form, s, e);
        FakeIni ini;
        saveSettingsTo(ini.store(), s);
        for (const WrittenKey& k : kWrittenKeys) {
          if (k.field == KeyField::Bool) continue;
          const std::wstring& text = ini.values[{k.section, k.key}];
          // A missing key reads as an empty text through operator[]. stoull throws on that text or
          // on any non-numeric text, which fails the test.
          const unsigned long long v = std::stoull(text);
          EXPECT_GE(v, k.minimum) << w.name << " " << f.id << "=" << bound;
          EXPECT_LE(v, k.maximum) << w.name << " " << f.id << "=" << bound;
        }
        // Loading that file gives back what the window set.
        Settings again;
        loadSettingsFrom(ini.store(), again);
        EXPECT_NEAR(f.field(again), f.field(s), 1e-6 * (1 + f.field(s))) << w.name << " " << f.id << "=" << bound;
      }
    }
  }
}

// Settings not assigned here keep their default values, so most of the expected texts below are
// those defaults as each field displays them. For example, residualMs 1001 displays as 1.001.
TEST(SettingsForms, EditBoxesShowTheSettingsAsTheWindowsDisplayThem) {
  Settings s;
  s.focusInMs = 50.6f;      // shown to the whole ms
  s.focusOutMs = 560.0f;
  s.sleepRadiusPx = 10.0f;
  s.normalMaxBlur = 6.55f;
  s.scrubGain = 0.01f;
  s.residualMs = 1001;
  struct Case {
    std::span<const FormGroup> (*groups)();
    int id;
    const wchar_t* text;
  } cases[] = {
      {effectFormGroups, 3101, L"1.001"},  {effectFormGroups, 3113, L"0.051"}, {effectFormGroups, 3114, L"0.56"},
      {effectFormGroups, 3115, L"1080"},   {effectFormGroups, 3116, L"6.55"},  {effectFormGroups, 3120, L"780"},
      {effectFormGroups, 3117, L"4.25"},   {effectFormGroups, 3118, L"6.72"},  {effectFormGroups, 3119, L"92"},
      {effectFormGroups, 3103, L"1"},      {effectFormGroups, 3104, L"10"},    {effectFormGroups, 3108, L"8"},
      {effectFormGroups, 3109, L"1.4"},    {effectFormGroups, 3110, L"10"},    {effectFormGroups, 3111, L"300"},
      {effectFormGroups, 3112, L"7.00"},   {atmosphereFormGroups, 3203, L"15"}, {atmosphereFormGroups, 3204, L"25"},
      {atmosphereFormGroups, 3216, L"18"}, {atmosphereFormGroups, 3205, L"94.0"}, {atmosphereFormGroups, 3206, L"22.0"},
      {atmosphereFormGroups, 3207, L"65"}, {atmosphereFormGroups, 3208, L"42.0"}, {atmosphereFormGroups, 3210, L"110"},
      {atmosphereFormGroups, 3211, L"1.0"}, {atmosphereFormGroups, 3212, L"22"}, {atmosphereFormGroups, 3213, L"92.0"},
  };
  for (const auto& c : cases) {
    const FormField* f = findFormField(c.groups(), c.id);
    ASSERT_NE(f, nullptr) << c.id;
    const EditFill fill = editFill(*f, s);
    // editFill says whether a field shows as seconds from milliseconds, or as a number with a
    // fixed count of decimals. Examples are 7.00 for sleepMaxBlur and 94.0 for a darkness of 0.94.
    const std::wstring text = fill.seconds ? formatEditSeconds(fill.ms) : formatEditFloat(fill.value, fill.decimals);
    EXPECT_EQ(text, c.text) << c.id;
  }
}

TEST(SettingsForms, PresetSelectionMapsOntoTheFourPresets) {
  struct Case {
    intptr_t selection;
    uint32_t preset;
  } cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {1000, 3}, {INTPTR_MIN, 0}, {INTPTR_MAX, 3}};
  // Selections are clamped into 0 to 3: -1 and INTPTR_MIN give 0, while 4, 1000 and INTPTR_MAX
  // give 3.
  for (const auto& c : cases) EXPECT_EQ(presetFromSelection(c.selection), c.preset) << c.selection;
}

// The window copies only its own fields from the form. Switching dwell off clears its start, its
// qualification and its element but keeps the anchor. Switching sleep off clears only sleeping and
// the sleep blend.
TEST(SettingsForms, AcceptedEffectSaveAssignsItsFieldsAndClearsDwellAndSleepWhenOff) {
  EffectState running;
  running.dwell.anchor = {12, 34};
  running.dwell.startAt = 5000;
  running.dwell.qualified = true;
  running.dwell.element = AttentionRect{1, 2, 3, 4, ElementKind1, true};
  running.sleep.sleeping = true;
  running.sleep.sleepBlend = 0.7f;
  running.sleep.sleepStartAt = 4000;
  running.sleep.deepBlend = 0.4f;
  running.sleep.dispersing = true;
  running.scrubPoints.push_back(HeatPoint{1, 1, 0.5f, 10, 100});

  struct Case {
    const char* what;
    bool dwellBefore, dwellOn, sleepBefore, sleepOn;
  } cases[] = {
      {"both left on", true, true, true, true},
      {"dwell switched off", true, false, true, true},
      {"sleep switched off", true, true, true, false},
      {"both were off already and stay off", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s;
    s.dwellEnabled = c.dwellBefore;
    s.sleepEnabled = c.sleepBefore;
    s.residualMs = 800;  // a tray preset chosen while the window was open
    Settings form = s;
    form.residualMs = 2500;
    form.normalMaxBlur = 3.5f;
    form.dwellEnabled = c.dwellOn;
    form.sleepEnabled = c.sleepOn;
    // Fields the window does not show must not be taken from the form.
    form.sleepEnterMs = 1234;
    form.darkness = 0.1f;
    form.clickResidualMs = 999;
    EffectState e = running;
    applyEffectForm(form, s, e);

    // The form's 2500 replaces the 800 that was set on the live settings while the window was
    // open.
    EXPECT_EQ(s.residualMs, 2500u);
    EXPECT_EQ(s.normalMaxBlur, 3.5f);
    EXPECT_EQ(s.dwellEnabled, c.dwellOn);
    EXPECT_EQ(s.sleepEnabled, c.sleepOn);
    // 18000, 0.94 and 6500 are the values a default Settings holds, so s kept them despite the
    // form.
    EXPECT_EQ(s.sleepEnterMs, 18000u);
    EXPECT_EQ(s.darkness, 0.94f);
    EXPECT_EQ(s.clickResidualMs, 6500u);

    // With dwell left on, its running state survives unchanged.
    EXPECT_EQ(e.dwell.startAt, c.dwellOn ? 5000u : 0u);
    EXPECT_EQ(e.dwell.qualified, c.dwellOn);
    EXPECT_EQ(e.dwell.element.valid, c.dwellOn);
    EXPECT_EQ(e.dwell.anchor, (IntPoint{12, 34}));
    EXPECT_EQ(e.sleep.sleeping, c.sleepOn);
    EXPECT_EQ(e.sleep.sleepBlend, c.sleepOn ? 0.7f : 0.0f);
    // The rest of the sleep state and the atmosphere's state are not touched.
    EXPECT_EQ(e.sleep.sleepStartAt, 4000u);
    EXPECT_EQ(e.sleep.deepBlend, 0.4f);
    EXPECT_TRUE(e.sleep.dispersing);
    EXPECT_EQ(e.scrubPoints.size(), 1u);
  }
}

// The atmosphere window takes the preset, fog, scrub hold and its two switches. Switching scrub
// off empties the scrub points, and switching deep sleep off zeros deepBlend and stops the
// dispersing.
TEST(SettingsForms, AcceptedAtmosphereSaveAssignsItsFieldsAndClearsScrubAndDeepSleepWhenOff) {
  EffectState running;
  running.scrubPoints.push_back(HeatPoint{1, 1, 0.5f, 10, 100});
  running.scrubPoints.push_back(HeatPoint{2, 2, 0.9f, 20, 100});
  running.sleep.sleeping = true;
  running.sleep.sleepBlend = 0.7f;
  running.sleep.deepBlend = 0.4f;
  running.sleep.dispersing = true;
  running.sleep.wakeProgress = 0.3f;
  running.dwell.startAt = 5000;

  struct Case {
    const char* what;
    bool scrubBefore, scrubOn, deepBefore, deepOn;
  } cases[] = {
      {"both left on", true, true, true, true},
      {"scrub switched off", true, false, true, true},
      {"deep sleep switched off", true, true, true, false},
      {"both were off already and stay off", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s;
    s.scrubEnabled = c.scrubBefore;
    s.deepEnabled = c.deepBefore;
    Settings form = s;
    form.preset = 2;
    form.fog = 0.5f;
    form.scrubMaxHoldMs = 5000;
    form.scrubEnabled = c.scrubOn;
    form.deepEnabled = c.deepOn;
    form.residualMs = 800;  // not this window's field
    EffectState e = running;
    applyAtmosphereForm(form, s, e);

    EXPECT_EQ(s.preset, 2u);
    EXPECT_EQ(s.fog, 0.5f);
    EXPECT_EQ(s.scrubMaxHoldMs, 5000u);
    EXPECT_EQ(s.scrubEnabled, c.scrubOn);
    EXPECT_EQ(s.deepEnabled, c.deepOn);
    // 3800 is the default residualMs that s started with, and the form's 800 is ignored.
    EXPECT_EQ(s.residualMs, 3800u);

    // With scrub left on, both points survive, and with deep sleep left on, deepBlend stays at
    // 0.4.
    EXPECT_EQ(e.scrubPoints.size(), c.scrubOn ? 2u : 0u);
    EXPECT_EQ(e.sleep.deepBlend, c.deepOn ? 0.4f : 0.0f);
    EXPECT_EQ(e.sleep.dispersing, c.deepOn);
    // The sleep itself and the dwell belong to the other window.
    EXPECT_TRUE(e.sleep.sleeping);
    EXPECT_EQ(e.sleep.sleepBlend, 0.7f);
    EXPECT_EQ(e.sleep.wakeProgress, 0.3f);
    EXPECT_EQ(e.dwell.startAt, 5000u);
  }
}
