/*
 * Parses the lid-switch power-setting record and tracks the open or closed state across
 * notifications, so the caller can tell a real opening from a repeat.
 */
#include "app/lid_switch.h"

#include <cstring>

const unsigned char LidSwitchGuidBytes[16] = {0x4D, 0x0F, 0x3E, 0xBA, 0x17, 0xB8, 0x94, 0x40,
                                              0xA2, 0xD1, 0xD5, 0x63, 0x79, 0xE6, 0xA0, 0xF3};

LidReport readLidNotification(LidSwitchState& state, uintptr_t wParam, const void* record) {
  if (wParam != PowerSettingChange || record == nullptr) return LidReport::Ignored;
  const auto* bytes = static_cast<const unsigned char*>(record);
  // The record starts with the 16-byte setting identifier, followed by a 32-bit data length at
  // offset 16 and the data from offset 20.
  if (std::memcmp(bytes, LidSwitchGuidBytes, sizeof(LidSwitchGuidBytes)) != 0) return LidReport::Ignored;
  uint32_t length = 0;
  std::memcpy(&length, bytes + 16, sizeof(length));
  if (length < 4) return LidReport::Ignored;
  uint32_t value = 0;
  std::memcpy(&value, bytes + 20, sizeof(value));

  // Any value other than 1 counts as closed.
  const bool open = value == 1;
  const bool wasClosed = state.known && !state.open;
  state.known = true;
  state.open = open;
  if (!open) return LidReport::Closed;
  return wasClosed ? LidReport::OpenedNow : LidReport::Open;
}
