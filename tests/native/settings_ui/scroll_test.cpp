// How tall a settings window opens on a low screen, and where its client
// area scrolls to for the scroll bar, the wheel and the keyboard focus.
#include <gtest/gtest.h>

#include <cstdint>

#include "settings_ui/scroll.h"

namespace {

// The effect window on 1366 x 768 with a 40 px taskbar, as Wine draws it: a
// layout of 876 px in a client area of 699 px.
constexpr ScrollView kEffect = {876, 699};
// The largest scroll position of the effect window, 876 - 699 = 177: at 177 the layout's last
// pixel sits on the view's bottom edge.
constexpr int32_t kEffectBottom = 876 - 699;

}  // namespace

// The expected height is the work area's height, workBottom - workTop, when that is lower than the
// full layout, else the full height. A work area of zero or negative height keeps the layout's
// height. The INT32_MIN to INT32_MAX case asks that the difference be taken without overflowing 32
// bits.
TEST(SettingsWindowHeight, AWindowTallerThanTheWorkAreaTakesItsHeightAndNoOtherChanges) {
  struct Case {
    const char* what;
    // workTop and workBottom are screen coordinates and may be negative on a monitor above the
    // primary one: -768 to -40 gives 728.
    int32_t full, workTop, workBottom;
    int32_t height;
  } cases[] = {
      {"1920 x 1080 less a taskbar holds the effect window", 905, 0, 1040, 905},
      {"a work area exactly as tall as the window", 905, 0, 905, 905},
      {"one pixel lower than the window", 905, 0, 904, 904},
      {"1366 x 768 less a taskbar", 905, 0, 728, 728},
      {"1600 x 900 less a taskbar", 905, 0, 860, 860},
      {"the atmosphere window fits 1366 x 768", 690, 0, 728, 690},
      {"the atmosphere window on 800 x 600", 690, 0, 560, 560},
      {"a taskbar along the top", 905, 40, 768, 728},
      {"a monitor above and left of the primary", 905, -1080, -40, 905},
      {"a low monitor above the primary", 905, -768, -40, 728},
      {"no height: a failed lookup keeps the layout's", 905, 0, 0, 905},
      {"bottom above top: the same", 905, 500, 100, 905},
      {"extremes do not overflow", 905, INT32_MIN, INT32_MAX, 905},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settingsWindowHeight(c.full, c.workTop, c.workBottom), c.height) << c.what;
  }
}

// maxScrollPosition is layout minus view, never below 0, and a view of 0 or less counts as 0, so
// {876, 0} allows 876. clampScrollPosition pins any position into 0 to that maximum, so 500
// becomes 177 for the effect window.
TEST(SettingsScroll, PositionsRunFromTheTopToWhereTheLayoutsBottomMeetsTheViews) {
  struct Case {
    const char* what;
    ScrollView view;
    int32_t position;
    int32_t max, clamped;
  } cases[] = {
      {"within the range", kEffect, 100, kEffectBottom, 100},
      {"above the top", kEffect, -5, kEffectBottom, 0},
      {"beyond the bottom, as after the view grew", kEffect, 500, kEffectBottom, kEffectBottom},
      {"all in view", {600, 700}, 30, 0, 0},
      {"exactly in view", {700, 700}, 1, 0, 0},
      {"no view yet", {876, 0}, 900, 876, 876},
      {"a negative view counts as none", {876, -20}, 900, 876, 876},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(maxScrollPosition(c.view), c.max) << c.what;
    EXPECT_EQ(clampScrollPosition(c.view, c.position), c.clamped) << c.what;
  }
}

// The wheel test gives 102 px for three rows, so a row (SettingsScrollLine) is 34 px. A page is
// the view less one row, 500 - 34 = 466, but never less than a row: the 50 px view's page of 16 is
// raised to 34. Every result is clamped, so a line down from 170 stops at 177, and so does a page
// down of 665 from 0.
TEST(SettingsScroll, TheScrollBarStepsByARowOrAPageAndFollowsItsThumb) {
  constexpr ScrollView tall = {2000, 500};  // a page of 466 keeps one row in sight
  constexpr ScrollView tiny = {2000, 50};   // a view lower than two rows pages by one
  struct Case {
    const char* what;
    ScrollView view;
    int32_t position;
    ScrollRequest request;
    // The scroll bar's tracked position, used only by Thumb and clamped like every other result.
    int32_t thumb;
    int32_t result;
  } cases[] = {
      {"a line down is a row", kEffect, 0, ScrollRequest::LineDown, 0, SettingsScrollLine},
      {"a line up is a row", kEffect, 100, ScrollRequest::LineUp, 0, 100 - SettingsScrollLine},
      {"a line up stops at the top", kEffect, 10, ScrollRequest::LineUp, 0, 0},
      {"a line down stops at the bottom", kEffect, 170, ScrollRequest::LineDown, 0, kEffectBottom},
      {"a page down", tall, 0, ScrollRequest::PageDown, 0, 466},
      {"a page up", tall, 1000, ScrollRequest::PageUp, 0, 534},
      {"a page down stops at the bottom", kEffect, 0, ScrollRequest::PageDown, 0, kEffectBottom},
      {"a page up stops at the top", kEffect, kEffectBottom, ScrollRequest::PageUp, 0, 0},
      {"a page of a tiny view is still a row", tiny, 100, ScrollRequest::PageDown, 0, 100 + SettingsScrollLine},
      {"top", kEffect, 120, ScrollRequest::Top, 0, 0},
      {"bottom", kEffect, 0, ScrollRequest::Bottom, 0, kEffectBottom},
      {"the thumb", kEffect, 0, ScrollRequest::Thumb, 77, 77},
      {"the thumb past the bottom", kEffect, 0, ScrollRequest::Thumb, 400, kEffectBottom},
      {"the thumb above the top", kEffect, 50, ScrollRequest::Thumb, -3, 0},
      {"the thumb is ignored by other requests", kEffect, 50, ScrollRequest::LineDown, 0, 50 + SettingsScrollLine},
      {"the end of a scroll moves nothing", kEffect, 50, ScrollRequest::None, 120, 50},
      {"nothing to scroll", {600, 700}, 0, ScrollRequest::PageDown, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scrollBarPosition(c.view, c.position, c.request, c.thumb), c.result) << c.what;
  }
}

// A delta of 120 is one notch, and negative deltas scroll down. Each notch moves lines rows, so
// -120 with 3 lines is 3 x 34 = 102 px. UINT32_MAX lines means a page per notch, 466 here. Any
// other huge count stops at the bottom, 2000 - 500 = 1500, and the INT32_MIN and INT32_MAX cases
// ask that the product not overflow.
TEST(SettingsScroll, TheWheelScrollsTheUsersLinesPerNotchInProportionToItsTurn) {
  constexpr ScrollView tall = {2000, 500};
  struct Case {
    const char* what;
    ScrollView view;
    int32_t position;
    int32_t delta;
    uint32_t lines;
    int32_t result;
  } cases[] = {
      {"a notch toward the user scrolls down three rows", tall, 0, -120, 3, 102},
      {"a notch away scrolls up", tall, 500, 120, 3, 398},
      {"two notches at once", tall, 0, -240, 3, 204},
      {"the user's own count of lines", tall, 0, -120, 1, SettingsScrollLine},
      {"no lines: the wheel scrolls nothing", tall, 200, -120, 0, 200},
      {"a page per notch", tall, 0, -120, UINT32_MAX, 466},
      {"a page per notch up", tall, 1000, 120, UINT32_MAX, 534},
      {"a huge count stops at the bottom", tall, 0, -120, UINT32_MAX - 1, 1500},
      {"a spin far down stops at the bottom", kEffect, 0, -120 * 30, 3, kEffectBottom},
      {"a spin far up stops at the top", kEffect, kEffectBottom, 120 * 30, 3, 0},
      {"the largest delta does not overflow", tall, 0, INT32_MIN, UINT32_MAX - 1, 1500},
      {"the largest delta up does not overflow", tall, 1500, INT32_MAX, UINT32_MAX - 1, 0},
      {"nothing to scroll", {600, 700}, 0, -120, 3, 0},
  };
  for (const auto& c : cases) {
    // The rest passed in is 0 and only the position is checked; carrying the rest across messages
    // is tested with turnInPieces below.
    EXPECT_EQ(wheelScroll(c.view, c.position, 0, c.delta, c.lines).position, c.result) << c.what;
  }
}

namespace {

// Sends count wheel messages of delta each, carrying the rest from one to
// the next as the window does; the position where they leave the view.
WheelScroll turnInPieces(const ScrollView& v, WheelScroll at, int count, int32_t delta, uint32_t lines) {
  for (int i = 0; i < count; ++i) {
    // The rest carries the part of a pixel a piece earned but could not move, so later pieces can
    // add up to whole pixels.
    const WheelScroll next = wheelScroll(v, at.position, at.rest, delta, lines);
    // A piece never moves the view against its own turn.
    EXPECT_TRUE(delta < 0 ? next.position >= at.position : next.position <= at.position) << "piece " << i;
    at = next;
  }
  return at;
}

}  // namespace

// Every piece count divides 120, so the pieces add up to exactly one notch, and the end must equal
// one whole notch's move. For a page per notch, 120 pieces of 1 each earn 466 / 120 = 3.88 px, so
// the total only comes out right if the fractions are carried.
TEST(SettingsScroll, ANotchSentInPiecesScrollsExactlyWhatTheWholeNotchScrolls) {
  // Touch pads and fine wheels send a notch as many small deltas.
  constexpr ScrollView tall = {2000, 500};
  constexpr int32_t start = 1000;
  struct Setting {
    const char* what;
    uint32_t lines;
    int32_t notch;  // pixels
  } settings[] = {
      {"one line per notch", 1, SettingsScrollLine},
      {"three lines per notch", 3, 3 * SettingsScrollLine},
      {"a page per notch", UINT32_MAX, 466},
  };
  const int pieces[] = {1, 4, 8, 40, 120};  // deltas of 120, 30, 15, 3 and 1
  for (const Setting& s : settings) {
    for (const int count : pieces) {
      // A sign of -1 sends negative deltas, which scroll down and raise the position: the end is
      // 1000 + notch.
      for (const int32_t sign : {-1, 1}) {
        SCOPED_TRACE(::testing::Message() << s.what << ": " << count << " pieces " << (sign < 0 ? "down" : "up"));
        const WheelScroll end = turnInPieces(tall, WheelScroll{start, 0}, count, sign * 120 / count, s.lines);
        EXPECT_EQ(end.position, start - sign * s.notch);
        EXPECT_EQ(end.rest, 0) << "a whole notch leaves nothing over";
      }
    }
  }
}

// The second turn must move exactly one notch from where the first left the view. So the fraction
// left over from the first direction is dropped, not subtracted from the new direction.
TEST(SettingsScroll, ATurnOfDirectionDropsWhatTheOtherDirectionLeftOver) {
  constexpr ScrollView tall = {2000, 500};
  struct Case {
    const char* what;
    uint32_t lines;
    int firstCount;
    int32_t firstDelta;
    int secondCount;
    int32_t secondDelta;
    int32_t result;  // from 1000
  } cases[] = {
      // 7 x 8 of 102 px a notch: 47.6 px down; the notch up then moves 102, not 101.
      {"three lines: part of a notch down, then a notch up", 3, 7, -8, 15, 8, 1000 + 47 - 102},
      // 3 x 3 of 34 px a notch: 2.55 px up; the notch down then moves 34, not 33.
      {"one line: part of a notch up, then a notch down", 1, 3, 3, 40, -3, 1000 - 2 + 34},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WheelScroll half = turnInPieces(tall, WheelScroll{1000, 0}, c.firstCount, c.firstDelta, c.lines);
    EXPECT_NE(half.rest, 0) << "the first turn leaves part of a pixel over";
    // Starts from half with its rest, so the drop has to happen inside wheelScroll when the
    // delta's sign changes.
    const WheelScroll end = turnInPieces(tall, half, c.secondCount, c.secondDelta, c.lines);
    EXPECT_EQ(end.position, c.result);
    EXPECT_EQ(end.rest, 0);
  }
}

// A control in view with a row (34 px) of room on each side leaves the position alone. Otherwise
// the view moves just far enough: below, to bottom + 34 - 699, so 672 gives 7; above, to top - 34,
// so 112 gives 78. Results are clamped, so 856 + 34 - 699 = 191 becomes 177 and 16 - 34 becomes 0.
TEST(SettingsScroll, AFocusedControlComesIntoViewWithARowsRoomAndNoMoreMovement) {
  constexpr ScrollView tall = {2000, 500};
  // A 40 px view cannot hold a 28 px control with 34 px on both sides. The 12 px left are split
  // evenly, so a control at 100 gets 6 above it and the position is 94. A 60 px control shows its
  // top.
  constexpr ScrollView low = {876, 40};
  struct Case {
    const char* what;
    ScrollView view;
    int32_t position;
    int32_t top, bottom;
    int32_t result;
  } cases[] = {
      {"in view with room: stays", kEffect, 0, 288, 316, 0},
      {"in view without a row's room below: moves that far", kEffect, 0, 644, 672, 672 + 34 - 699},
      {"below the view: its bottom and a row come in at the bottom", kEffect, 0, 678, 706, 706 + 34 - 699},
      {"half in view at the bottom", kEffect, 0, 690, 718, 718 + 34 - 699},
      {"Save below a view at the top goes to the bottom", kEffect, 0, 826, 856, kEffectBottom},
      {"above the view: its top and a row come in at the top", kEffect, kEffectBottom, 112, 140, 78},
      {"a group's first field brings its heading (262) with it", tall, 400, 288, 316, 254},
      {"the first field brings the top heading with it", kEffect, kEffectBottom, 44, 72, 10},
      {"the room above the first control ends at the top", kEffect, kEffectBottom, 16, 40, 0},
      {"a view too low for a row's room shares what is left", low, 0, 100, 128, 94},
      {"a control taller than the view: its top", low, 300, 100, 160, 100},
      {"nothing to scroll", {600, 700}, 0, 500, 560, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(revealScrollPosition(c.view, c.position, c.top, c.bottom), c.result) << c.what;
  }
}
