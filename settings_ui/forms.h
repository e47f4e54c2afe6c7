// What the two settings windows decide without the platform: where a window
// opens, which fields Save checks in which order and with which message, how
// a field is shown, and what an accepted Save changes in Settings and in the
// effect state.
#pragma once

#include <cstdint>
#include <span>

#include "base/settings.h"
#include "effects/effect_state.h"

// One handle per settings window (HWND), null while that window is closed.
struct SettingsWindows {
  void* effectWindow = nullptr;
  void* atmosphereWindow = nullptr;
};

// The process-wide instance.
extern SettingsWindows settingsWindows;

// Effect settings window.
constexpr int IdcResidual = 3101;
constexpr int IdcDwellEnabled = 3102;
constexpr int IdcDwellThreshold = 3103;
constexpr int IdcDwellResidual = 3104;
constexpr int IdcEffectSave = 3105;
constexpr int IdcEffectCancel = 3106;
constexpr int IdcSleepEnabled = 3107;
constexpr int IdcSleepDelay = 3108;
constexpr int IdcSleepStatic = 3109;
constexpr int IdcSleepRadius = 3110;
constexpr int IdcSleepRange = 3111;
constexpr int IdcSleepMaxBlur = 3112;
constexpr int IdcFocusIn = 3113;
constexpr int IdcFocusOut = 3114;
constexpr int IdcNormalRange = 3115;
constexpr int IdcNormalMaxBlur = 3116;
constexpr int IdcWindowInnerBlur = 3117;
constexpr int IdcWindowOuterBlur = 3118;
constexpr int IdcWindowEdgeFeather = 3119;
constexpr int IdcSemanticExtraRange = 3120;

// Atmosphere and scrub settings window.
constexpr int IdcPreset = 3201;
constexpr int IdcDeepEnabled = 3202;
constexpr int IdcDeepDelay = 3203;
constexpr int IdcDeepFade = 3204;
constexpr int IdcDarkness = 3205;
constexpr int IdcFog = 3206;
constexpr int IdcRevealRadius = 3207;
constexpr int IdcRevealStrength = 3208;
constexpr int IdcScrubEnabled = 3209;
constexpr int IdcScrubRadius = 3210;
constexpr int IdcScrubGain = 3211;
constexpr int IdcScrubMaxHold = 3212;
constexpr int IdcScrubStrength = 3213;
constexpr int IdcAtmosphereSave = 3214;
constexpr int IdcAtmosphereCancel = 3215;
constexpr int IdcWake = 3216;

constexpr int EffectWindowWidth = 590;
constexpr int EffectWindowHeight = 905;
constexpr int AtmosphereWindowWidth = 520;
constexpr int AtmosphereWindowHeight = 690;

struct WindowOrigin {
  int32_t x = 0;
  int32_t y = 0;
};

// Centred on the work area (left, top, right, bottom), but never above or left
// of it: a window taller or wider than the work area keeps its caption on the
// screen and runs off at the bottom or right instead.
WindowOrigin settingsWindowOrigin(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                                  int32_t height);

// How a field's text is read: seconds into milliseconds, a plain number, or a
// percentage stored as a fraction.
enum class FieldReader { Seconds, Float, Percent };

// One edit field: its range as typed and the Settings field it fills. A
// Seconds field fills ms, or value when the setting is a float of ms.
struct FormField {
  int id;
  FieldReader reader;
  double min;
  double max;
  int decimals;  // shown decimals of a Float or Percent field
  uint32_t Settings::*ms;
  float Settings::*value;
};

// Fields checked together; the first failing one shows the group's message.
struct FormGroup {
  std::span<const FormField> fields;
  const wchar_t* message;
};

// The groups in the order Save checks them.
std::span<const FormGroup> effectFormGroups();
std::span<const FormGroup> atmosphereFormGroups();
const FormField* findFormField(std::span<const FormGroup> groups, int id);

// What an edit box shows for its field: seconds of ms, or value with decimals.
struct EditFill {
  bool seconds = false;
  uint32_t ms = 0;
  double value = 0.0;
  int decimals = 0;
};
EditFill editFill(const FormField& field, const Settings& s);

// Reads one field's text with the readers of the rows; the glue reads the
// window's edit boxes, tests read a table of texts.
struct FieldSource {
  bool (*readSeconds)(void* ctx, int id, double min, double max, uint32_t& out);
  bool (*readFloat)(void* ctx, int id, double min, double max, float& out);
  void* ctx;
};

struct FormCheck {
  int failedGroup = 0;  // 1-based step; 0 when every field is valid
  const wchar_t* message = nullptr;
  bool ok() const { return failedGroup == 0; }
};

// Reads every field of the groups in order into form. Stops at the first
// failing field; form may then hold some values already read, so callers pass
// a copy and drop it.
FormCheck readForm(std::span<const FormGroup> groups, const FieldSource& source, Settings& form);

// The preset list's selection (CB_GETCURSEL): none (-1) gives 0, beyond the
// last item gives 3.
uint32_t presetFromSelection(intptr_t selection);

// An accepted Save: the window's fields (its groups and switches) go from
// form into s, the rest of s is left alone, then the state of a switched-off
// feature is cleared, whether or not it was switched off just now.
void applyEffectForm(const Settings& form, Settings& s, EffectState& e);
void applyAtmosphereForm(const Settings& form, Settings& s, EffectState& e);

// Dwell off: the running dwell ends without a residual. Sleep off: the sleep
// ends; the rest of the sleep state is left to the frame tick.
void clearSwitchedOffEffectState(const Settings& s, EffectState& e);
// Scrub off: every heat point goes. Deep sleep off: its blend and a running
// wake dispersion end.
void clearSwitchedOffAtmosphereState(const Settings& s, EffectState& e);
