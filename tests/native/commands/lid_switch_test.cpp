// The lid switch's notification record: what is read and when the effect
// starts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/lid_switch.h"

namespace {

// GUID_LIDSWITCH_STATE_CHANGE {BA3E0F4D-B817-4094-A2D1-D56379E6A0F3}, laid
// out as the platform stores a GUID: three little-endian fields, then eight
// bytes.
std::vector<unsigned char> lidGuid() {
  const uint32_t d1 = 0xBA3E0F4D;
  const uint16_t d2 = 0xB817, d3 = 0x4094;
  const unsigned char d4[8] = {0xA2, 0xD1, 0xD5, 0x63, 0x79, 0xE6, 0xA0, 0xF3};
  std::vector<unsigned char> g;
  for (int i = 0; i < 4; ++i) g.push_back(static_cast<unsigned char>(d1 >> (8 * i)));
  for (int i = 0; i < 2; ++i) g.push_back(static_cast<unsigned char>(d2 >> (8 * i)));
  for (int i = 0; i < 2; ++i) g.push_back(static_cast<unsigned char>(d3 >> (8 * i)));
  g.insert(g.end(), d4, d4 + 8);
  return g;
}

// A POWERBROADCAST_SETTING: GUID, DataLength, then the data bytes. Exactly
// as long as the record claims, so ASan catches a read past its data.
std::vector<unsigned char> record(uint32_t value, uint32_t dataLength = 4, std::vector<unsigned char> guid = lidGuid()) {
  std::vector<unsigned char> r = guid;
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<unsigned char>(dataLength >> (8 * i)));
  for (uint32_t i = 0; i < dataLength && i < 4; ++i) r.push_back(static_cast<unsigned char>(value >> (8 * i)));
  for (uint32_t i = 4; i < dataLength; ++i) r.push_back(0);
  return r;
}

LidReport feed(LidSwitchState& s, const std::vector<unsigned char>& r, uintptr_t wParam = PowerSettingChange) {
  return readLidNotification(s, wParam, r.data());
}

}  // namespace

TEST(LidSwitch, TheGuidIsTheLidSwitchStateChange) {
  EXPECT_EQ(0, std::memcmp(LidSwitchGuidBytes, lidGuid().data(), 16));
}

TEST(LidSwitch, MalformedOrForeignNotificationsAreIgnoredAndRecordNothing) {
  std::vector<unsigned char> otherGuid = lidGuid();
  otherGuid[15] ^= 0x01;
  std::vector<unsigned char> firstByteOff = lidGuid();
  firstByteOff[0] ^= 0x80;
  struct Case {
    const char* what;
    uintptr_t wParam;
    std::vector<unsigned char> bytes;
    bool nullRecord;
  } cases[] = {
      {"another power event", 0x0012 /* PBT_APMRESUMEAUTOMATIC */, record(1), false},
      {"power-setting change without a record", PowerSettingChange, {}, true},
      {"another setting's GUID (last byte)", PowerSettingChange, record(1, 4, otherGuid), false},
      {"another setting's GUID (first byte)", PowerSettingChange, record(1, 4, firstByteOff), false},
      {"no data", PowerSettingChange, record(1, 0), false},
      {"three bytes of data", PowerSettingChange, record(1, 3), false},
  };
  for (const Case& c : cases) {
    LidSwitchState s;
    const void* r = c.nullRecord ? nullptr : c.bytes.data();
    EXPECT_EQ(readLidNotification(s, c.wParam, r), LidReport::Ignored) << c.what;
    EXPECT_FALSE(s.known) << c.what;
  }
}

TEST(LidSwitch, TheFirstReportAfterRegisteringOnlyRecordsTheState) {
  LidSwitchState open;
  EXPECT_EQ(feed(open, record(1)), LidReport::Open);  // a laptop started with its lid open: no blur
  EXPECT_TRUE(open.known && open.open);
  LidSwitchState closed;
  EXPECT_EQ(feed(closed, record(0)), LidReport::Closed);
  EXPECT_TRUE(closed.known && !closed.open);
}

TEST(LidSwitch, OnlyClosedToOpenStartsTheEffect) {
  // One sequence of reports, each with what it must give.
  const std::pair<uint32_t, LidReport> steps[] = {
      {1, LidReport::Open},       // initial report
      {1, LidReport::Open},       // repeated open: no new effect
      {0, LidReport::Closed},
      {0, LidReport::Closed},
      {1, LidReport::OpenedNow},  // the lid was opened
      {1, LidReport::Open},
      {2, LidReport::Closed},     // any value but 1 counts as closed
      {1, LidReport::OpenedNow},
      {0x100, LidReport::Closed},  // 1 only in its low byte is not 1
      {1, LidReport::OpenedNow},
  };
  LidSwitchState s;
  int i = 0;
  for (const auto& [value, expected] : steps) EXPECT_EQ(feed(s, record(value)), expected) << "step " << i++;
}

TEST(LidSwitch, LongerDataReadsItsFirstFourBytesAndMalformedReportsKeepTheState) {
  LidSwitchState s;
  EXPECT_EQ(feed(s, record(0, 8)), LidReport::Closed);
  // A foreign or short record between closed and open must not hide the
  // change.
  EXPECT_EQ(feed(s, record(1, 2)), LidReport::Ignored);
  EXPECT_EQ(feed(s, record(1), 0x8014), LidReport::Ignored);
  EXPECT_EQ(feed(s, record(1, 16)), LidReport::OpenedNow);
}
