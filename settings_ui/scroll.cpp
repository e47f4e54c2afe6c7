#include "settings_ui/scroll.h"

#include <algorithm>

namespace {

int32_t clampTo(int64_t value, int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

// A page keeps one row of the view it leaves in sight, so that the eye finds
// its place again.
int32_t pageDistance(const ScrollView& v) { return std::max(v.view - SettingsScrollLine, SettingsScrollLine); }

}  // namespace

int32_t settingsWindowHeight(int32_t fullHeight, int32_t workTop, int32_t workBottom) {
  const int64_t work = static_cast<int64_t>(workBottom) - workTop;
  if (work <= 0 || work >= fullHeight) return fullHeight;
  return static_cast<int32_t>(work);
}

int32_t maxScrollPosition(const ScrollView& v) { return std::max(v.content - std::max(v.view, 0), 0); }

int32_t clampScrollPosition(const ScrollView& v, int32_t position) {
  return clampTo(position, 0, maxScrollPosition(v));
}

int32_t scrollBarPosition(const ScrollView& v, int32_t position, ScrollRequest request, int32_t thumbPosition) {
  int64_t target = position;
  switch (request) {
    case ScrollRequest::LineUp: target -= SettingsScrollLine; break;
    case ScrollRequest::LineDown: target += SettingsScrollLine; break;
    case ScrollRequest::PageUp: target -= pageDistance(v); break;
    case ScrollRequest::PageDown: target += pageDistance(v); break;
    case ScrollRequest::Top: target = 0; break;
    case ScrollRequest::Bottom: target = maxScrollPosition(v); break;
    case ScrollRequest::Thumb: target = thumbPosition; break;
    case ScrollRequest::None: break;
  }
  return clampTo(target, 0, maxScrollPosition(v));
}

WheelScroll wheelScroll(const ScrollView& v, int32_t position, int32_t rest, int32_t wheelDelta,
                        uint32_t linesPerNotch) {
  constexpr int64_t notch = 120;
  // A thousand lines scroll past any layout; the cap keeps the product
  // with the largest delta within 64 bits.
  const int64_t perNotch = linesPerNotch == UINT32_MAX
                               ? pageDistance(v)
                               : static_cast<int64_t>(std::min<uint32_t>(linesPerNotch, 1000)) * SettingsScrollLine;
  int64_t carried = std::clamp<int64_t>(rest, -(notch - 1), notch - 1);
  if ((carried > 0 && wheelDelta < 0) || (carried < 0 && wheelDelta > 0)) carried = 0;
  // In 120ths of a pixel: the whole pixels scroll, the rest waits for the
  // next message. Division truncates toward zero, so the rest keeps the
  // sign of the turn.
  const int64_t turned = carried + static_cast<int64_t>(wheelDelta) * perNotch;
  return WheelScroll{clampTo(position - turned / notch, 0, maxScrollPosition(v)),
                     static_cast<int32_t>(turned % notch)};
}

int32_t revealScrollPosition(const ScrollView& v, int32_t position, int32_t top, int32_t bottom) {
  const int64_t height = static_cast<int64_t>(bottom) - top;
  // A row's worth of room around the control where the view has it: the
  // heading above a group's first field comes into view with it, and a field
  // is not left flush against the edge, where it is easily missed.
  const int64_t room = std::clamp<int64_t>((v.view - height) / 2, 0, SettingsScrollLine);
  int64_t target = position;
  if (height > v.view) {
    target = top;  // too tall to show whole: its top
  } else if (top - room < target) {
    target = top - room;
  } else if (bottom + room > target + v.view) {
    target = bottom + room - v.view;
  }
  return clampTo(target, 0, maxScrollPosition(v));
}
