// The lid switch's power-setting notification, read from the record's bytes.
#pragma once

#include <cstdint>

// What the last well-formed lid notification said. Windows reports the
// current lid state right after the registration, so the first report only
// records it: a laptop started with its lid open must not blur the screen.
struct LidSwitchState {
  bool known = false;
  bool open = false;
};

enum class LidReport {
  Ignored,      // not a lid-switch record, or its data is too short: no log
  Closed,       // log "LID state closed"
  Open,         // log "LID state open", nothing else
  OpenedNow,    // log "LID state open", then start the lid effect
};

// wParam of WM_POWERBROADCAST and the POWERBROADCAST_SETTING it points to
// (null allowed): 16 bytes of GUID, a u32 DataLength, then the data. Only
// the first 20 bytes are read unless DataLength is at least 4.
LidReport readLidNotification(LidSwitchState& state, uintptr_t wParam, const void* record);

// PBT_POWERSETTINGCHANGE.
constexpr uintptr_t PowerSettingChange = 0x8013;
// GUID_LIDSWITCH_STATE_CHANGE {BA3E0F4D-B817-4094-A2D1-D56379E6A0F3} as it
// lies in memory.
extern const unsigned char LidSwitchGuidBytes[16];
