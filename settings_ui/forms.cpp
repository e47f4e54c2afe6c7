/*
 * Describes each settings form as groups of fields, where every field ties an edit-box id to a
 * range, a way of reading (seconds, plain number or percent) and the member of Settings it fills.
 * readForm walks the groups in order through a FieldSource and stops at the first bad field,
 * reporting that group's number and message. editFill turns a setting back into what its box
 * shows. The apply functions copy only the form's own members and switches into the live settings,
 * then clear the effect state of whatever is now switched off.
 */
#include "settings_ui/forms.h"

#include <cmath>

#include "effects/focus.h"
#include "effects/sleep.h"

// The open settings windows. routeSettingsDialogMessage reads effectWindow and atmosphereWindow
// from it, and each window kind's handle points at one of those members.
SettingsWindows settingsWindows;

namespace {

// The aggregate order is id, reader, min, max, decimals, then the integer and the float member
// pointers. Each helper here sets exactly one pointer, and readField, copyFields and editFill each
// choose by which one is set.
constexpr FormField Seconds(int id, double min, double max, uint32_t Settings::*ms) {
  return {id, FieldReader::Seconds, min, max, 0, ms, nullptr};
}
// A float setting that holds milliseconds but is typed as seconds.
constexpr FormField SecondsF(int id, double min, double max, float Settings::*value) {
  return {id, FieldReader::Seconds, min, max, 0, nullptr, value};
}
// decimals is passed on by editFill for Float and Percent fields; Seconds fields leave it 0.
constexpr FormField Number(int id, double min, double max, int decimals, float Settings::*value) {
  return {id, FieldReader::Float, min, max, decimals, nullptr, value};
}
// Percent fields are typed as 0 to 100 but stored as fractions: readField divides by 100 and
// editFill multiplies back, so 35 typed is stored as 0.35 and shown as 35 again. min and max go to
// the reader together with the typed value.
constexpr FormField Percent(int id, double min, double max, float Settings::*value) {
  return {id, FieldReader::Percent, min, max, 1, nullptr, value};
}

constexpr FormField kEffect1[] = {Seconds(IdcResidual, 0.3, 10, &Settings::residualMs)};
constexpr FormField kEffect2[] = {SecondsF(IdcFocusIn, 0.05, 3, &Settings::focusInMs),
                                  SecondsF(IdcFocusOut, 0.05, 3, &Settings::focusOutMs)};
constexpr FormField kEffect3[] = {Number(IdcNormalRange, 100, 3000, 0, &Settings::normalRangePx),
                                  Number(IdcNormalMaxBlur, 1, 9.5, 2, &Settings::normalMaxBlur),
                                  Number(IdcSemanticExtraRange, 100, 2000, 0, &Settings::semanticExtraRangePx)};
constexpr FormField kEffect4[] = {Number(IdcWindowInnerBlur, 0.5, 9.5, 2, &Settings::windowInnerBlur),
                                  Number(IdcWindowOuterBlur, 1, 9.5, 2, &Settings::windowOuterBlur),
                                  Number(IdcWindowEdgeFeather, 0, 400, 0, &Settings::windowEdgeFeatherPx)};
constexpr FormField kEffect5[] = {Seconds(IdcDwellThreshold, 0.3, 10, &Settings::dwellThresholdMs),
                                  Seconds(IdcDwellResidual, 1, 60, &Settings::dwellResidualMs)};
constexpr FormField kEffect6[] = {Seconds(IdcSleepDelay, 3, 120, &Settings::sleepDelayMs),
                                  Seconds(IdcSleepStatic, 0.3, 10, &Settings::sleepStaticMs)};
constexpr FormField kEffect7[] = {Number(IdcSleepRadius, 2, 120, 0, &Settings::sleepRadiusPx),
                                  Number(IdcSleepRange, 40, 1600, 0, &Settings::sleepRangePx),
                                  Number(IdcSleepMaxBlur, 1, 9.5, 2, &Settings::sleepMaxBlur)};

// Group order is the order in which readForm checks them. It numbers the groups from 1 and returns
// a group's message when one of its fields cannot be read within range.
constexpr FormGroup kEffectGroups[] = {
    {kEffect1, L"普通残留请输入 0.3–10 秒。"},
    {kEffect2, L"Focus 淡入/淡出请输入 0.05–3 秒。"},
    {kEffect3, L"普通 Focus：扩散 100–3000 px、模糊 1–9.5、语义附加 100–2000 px。"},
    {kEffect4, L"窗口层级：模糊 0.5–9.5、边缘过渡 0–400 px。"},
    {kEffect5, L"持续关注：判定 0.3–10 秒、基础恢复 1–60 秒。"},
    {kEffect6, L"休眠：进入 3–120 秒、画面静止确认 0.3–10 秒。"},
    {kEffect7, L"云洞：中心清晰半径 2–120 px、云层扩散 40–1600 px、模糊 1–9.5。"},
};

constexpr FormField kAtmosphere1[] = {Seconds(IdcDeepDelay, 1, 180, &Settings::deepDelayMs),
                                      Seconds(IdcDeepFade, 1, 180, &Settings::deepFadeMs),
                                      Seconds(IdcWake, 0.3, 60, &Settings::wakeMs)};
constexpr FormField kAtmosphere2[] = {Percent(IdcDarkness, 0, 100, &Settings::darkness),
                                      Percent(IdcFog, 0, 100, &Settings::fog),
                                      Number(IdcRevealRadius, 4, 500, 0, &Settings::revealRadiusPx),
                                      Percent(IdcRevealStrength, 0, 100, &Settings::revealStrength)};
constexpr FormField kAtmosphere3[] = {Number(IdcScrubRadius, 20, 500, 0, &Settings::scrubRadiusPx),
                                      Percent(IdcScrubGain, 1, 100, &Settings::scrubGain),
                                      Seconds(IdcScrubMaxHold, 1, 120, &Settings::scrubMaxHoldMs),
                                      Percent(IdcScrubStrength, 0, 100, &Settings::scrubStrength)};

constexpr FormGroup kAtmosphereGroups[] = {
    {kAtmosphere1, L"深休眠延迟/渐变请输入 1–180 秒，自然驱散恢复请输入 0.3–60 秒。"},
    {kAtmosphere2, L"氛围参数范围错误。"},
    {kAtmosphere3, L"擦亮参数范围错误。"},
};

// A Seconds field gets a whole number of ms from readSeconds and stores it either as the integer
// member or, when only the float member is set, as a float of the same ms. Every other reader
// stores the float, divided by 100 for Percent. On failure, nothing of this field is written.
bool readField(const FormField& f, const FieldSource& source, Settings& form) {
  if (f.reader == FieldReader::Seconds) {
    uint32_t ms = 0;
    if (!source.readSeconds(source.ctx, f.id, f.min, f.max, ms)) return false;
    if (f.ms) {
      form.*(f.ms) = ms;
    } else {
      form.*(f.value) = static_cast<float>(ms);
    }
    return true;
  }
  float v = 0.0f;
  if (!source.readFloat(source.ctx, f.id, f.min, f.max, v)) return false;
  form.*(f.value) = f.reader == FieldReader::Percent ? v / 100.0f : v;
  return true;
}

// Copies exactly the members that the groups list, choosing by the pointer each field carries.
// Settings that no field names stay as they were in `to`.
void copyFields(std::span<const FormGroup> groups, const Settings& from, Settings& to) {
  for (const FormGroup& g : groups) {
    for (const FormField& f : g.fields) {
      if (f.ms) {
        to.*(f.ms) = from.*(f.ms);
      } else {
        to.*(f.value) = from.*(f.value);
      }
    }
  }
}

}  // namespace

// Centres a width by height window in the area given by its four edges, but never lets the
// top-left corner go left of or above that area. With left 0, right 1920 and width 500, x is 710.
// With width 2000, (1920 - 0 - 2000) / 2 = -40 is raised to 0.
WindowOrigin settingsWindowOrigin(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                  int32_t height) {
  // 64-bit sums: a work area far out on a large virtual desktop cannot overflow.
  int64_t x = left + (static_cast<int64_t>(right) - left - width) / 2;
  int64_t y = top + (static_cast<int64_t>(bottom) - top - height) / 2;
  if (x < left) x = left;
  if (y < top) y = top;
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

std::span<const FormGroup> effectFormGroups() { return kEffectGroups; }
std::span<const FormGroup> atmosphereFormGroups() { return kAtmosphereGroups; }

// Returns the first match across all groups, or null for an id that is in no group. The pointer
// points into the groups' own table, which is a namespace-scope constant for both forms here.
const FormField* findFormField(std::span<const FormGroup> groups, int id) {
  for (const FormGroup& g : groups) {
    for (const FormField& f : g.fields) {
      if (f.id == id) return &f;
    }
  }
  return nullptr;
}

// Seconds fields carry ms with the seconds flag set; the other fields carry a value and its
// decimal places. Percent values come back multiplied by 100, so 0.35 is shown as 35 with one
// decimal place.
EditFill editFill(const FormField& field, const Settings& s) {
  EditFill fill;
  switch (field.reader) {
    case FieldReader::Seconds:
      fill.seconds = true;
      // The fade times are floats of ms; the box shows them to the whole ms.
      fill.ms = field.ms ? s.*(field.ms) : static_cast<uint32_t>(std::lround(s.*(field.value)));
      break;
    case FieldReader::Float:
      fill.value = s.*(field.value);
      fill.decimals = field.decimals;
      break;
    case FieldReader::Percent:
      fill.value = static_cast<double>(s.*(field.value)) * 100.0;
      fill.decimals = field.decimals;
      break;
  }
  return fill;
}

// Stops at the first field that fails and returns the 1-based number of its group with that
// group's message. Fields read before it are already written into form, so form is complete only
// when a default FormCheck comes back.
FormCheck readForm(std::span<const FormGroup> groups, const FieldSource& source, Settings& form) {
  int step = 0;
  for (const FormGroup& g : groups) {
    ++step;
    for (const FormField& f : g.fields) {
      if (!readField(f, source, form)) return {step, g.message};
    }
  }
  return {};
}

// Maps a list index to a preset from 0 to 3: CB_ERR (-1) or any other negative index gives 0, and
// anything past the fourth item gives 3.
uint32_t presetFromSelection(intptr_t selection) {
  if (selection < 0) return 0;
  if (selection > 3) return 3;
  return static_cast<uint32_t>(selection);
}

// The live settings take only what this form owns. The clearing comes after the copy because it
// decides from the new switches in s.
void applyEffectForm(const Settings& form, Settings& s, EffectState& e) {
  copyFields(effectFormGroups(), form, s);
  s.dwellEnabled = form.dwellEnabled;
  s.sleepEnabled = form.sleepEnabled;
  clearSwitchedOffEffectState(s, e);
}

// The preset and the two switches are copied by hand because no form field carries them.
void applyAtmosphereForm(const Settings& form, Settings& s, EffectState& e) {
  copyFields(atmosphereFormGroups(), form, s);
  s.preset = form.preset;
  s.deepEnabled = form.deepEnabled;
  s.scrubEnabled = form.scrubEnabled;
  clearSwitchedOffAtmosphereState(s, e);
}

// Only parts whose switch is now off are cleared; a part left on keeps its running state.
void clearSwitchedOffEffectState(const Settings& s, EffectState& e) {
  if (!s.dwellEnabled) clearDwell(e.dwell);
  if (!s.sleepEnabled) clearSwitchedOffSleep(e.sleep);
}

// A disabled scrub drops the points it has gathered, so when it is turned back on it starts with
// none.
void clearSwitchedOffAtmosphereState(const Settings& s, EffectState& e) {
  if (!s.scrubEnabled) e.scrubPoints.clear();
  if (!s.deepEnabled) clearSwitchedOffDeepSleep(e.sleep);
}
