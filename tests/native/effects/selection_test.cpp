// The text-selection hold: the helper's rectangles near the drag, the visual
// difference of two half-resolution frames inside the band, and the
// resolution step that chooses between them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/selection.h"
#include "fake_platform.h"

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();

// The selection code reports TextSelection rectangles marked valid, and expectRect checks kind and
// validity as well as the edges.
AttentionRect rectOf(float l, float t, float r, float b) { return AttentionRect{l, t, r, b, TextSelection, true}; }

void expectRect(const AttentionRect& r, float l, float t, float rr, float b) {
  EXPECT_FLOAT_EQ(r.left, l);
  EXPECT_FLOAT_EQ(r.top, t);
  EXPECT_FLOAT_EQ(r.right, rr);
  EXPECT_FLOAT_EQ(r.bottom, b);
  EXPECT_EQ(r.kind, TextSelection);
  EXPECT_TRUE(r.valid);
}

// This is a strict ordering by top, then left: equal rectangles compare false, and a NaN in top or
// left compares false either way.
TEST(SelectionOrder, ByTopThenLeftAndNeverForNaN) {
  struct Case {
    AttentionRect a, b;
    bool less;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {rectOf(50, 10, 0, 0), rectOf(0, 20, 0, 0), true},  {rectOf(0, 20, 0, 0), rectOf(50, 10, 0, 0), false},
      {rectOf(10, 10, 0, 0), rectOf(20, 10, 0, 0), true}, {rectOf(20, 10, 0, 0), rectOf(20, 10, 0, 0), false},
      {rectOf(0, nan, 0, 0), rectOf(0, 10, 0, 0), false}, {rectOf(nan, 10, 0, 0), rectOf(20, 10, 0, 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(compareByYThenX(c.a, c.b), c.less);
}

TEST(HelperSelection, RectanglesNearTheDragAreGrownClippedAndKept) {
  // The output starts at screen (1000, 500) and is 1920 x 1080.
  const OutputRect out{1000, 500, 1920, 1080};
  const AttentionRect drag = rectOf(100, 100, 300, 140);
  struct Case {
    const char* why;
    AttentionRect dragRect;
    float l, t, r, b;  // monitor pixels
    bool taken;
    float el = 0, et = 0, er = 0, eb = 0;
  };
  // Kept rectangles lie within 80 px sideways and 60 px vertically of the drag; they are grown by
  // 2.5 px on each side and clipped to the output. A 2 × 2 plus 5 px is 7 × 7, but 1.5 px high is
  // refused. Clipping can invert a rectangle: 1923 − 2.5 = 1920.5 lies past the right edge 1920,
  // so that one is dropped.
  const Case cases[] = {
      {"80 px right of the drag", drag, 380, 110, 420, 130, true, 377.5f, 107.5f, 422.5f, 132.5f},
      {"81 px right of it", drag, 381, 110, 420, 130, false},
      {"60 px below", drag, 150, 200, 250, 220, true, 147.5f, 197.5f, 252.5f, 222.5f},
      {"61 px below", drag, 150, 201, 250, 220, false},
      {"1.5 px high", drag, 150, 120, 250, 121.5f, false},
      {"2 x 2 is held as 7 x 7", drag, 150, 120, 152, 122, true, 147.5f, 117.5f, 154.5f, 124.5f},
      {"an infinite edge", drag, 150, 120, Inf, 130, false},
      {"a NaN edge", drag, 150, std::nanf(""), 250, 130, false},
      {"clipped at the top-left corner", rectOf(10, 10, 300, 140), 1, 1, 20, 20, true, 0, 0, 22.5f, 22.5f},
      {"clipped at the bottom-right corner", rectOf(1800, 1000, 1920, 1080), 1900, 1070, 1919, 1079, true, 1897.5f,
       1067.5f, 1920, 1080},
      {"just past the right edge: clips to an inverted rectangle and is dropped", rectOf(1850, 500, 1920, 540), 1923,
       510, 1960, 530, false},
      {"just past the bottom edge", rectOf(100, 1040, 300, 1080), 150, 1083, 250, 1100, false},
      {"left of the output", rectOf(0, 100, 40, 140), -40, 110, -3, 130, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The helper reports screen coordinates, so the output origin (1000, 500) is added here and
    // subtracted again by the code under test.
    const float bounds[1][4] = {{c.l + 1000, c.t + 500, c.r + 1000, c.b + 500}};
    std::vector<AttentionRect> found;
    EXPECT_EQ(takeHelperSelectionRects(bounds, 1, c.dragRect, out, found), c.taken ? 1u : 0u);
    ASSERT_EQ(found.size(), c.taken ? 1u : 0u);
    if (c.taken) expectRect(found[0], c.el, c.et, c.er, c.eb);
  }

  float many[16][4];
  for (int i = 0; i < 16; ++i) {
    many[i][0] = 1150.0f + i;
    many[i][1] = 620.0f;
    many[i][2] = 1200.0f + i;
    many[i][3] = 630.0f;
  }
  std::vector<AttentionRect> found;
  // The 16-entry array limits the take: a count of 20 yields 16. The last one's left is 1150 + 15
  // − 1000 − 2.5 = 162.5.
  EXPECT_EQ(takeHelperSelectionRects(many, 20, drag, out, found), 16u) << "a count of 20 takes 16";
  EXPECT_FLOAT_EQ(found[15].left, 162.5f) << "in the helper's order";
  found.clear();
  // A negative count takes nothing.
  EXPECT_EQ(takeHelperSelectionRects(many, -3, drag, out, found), 0u);
}

// Two half-resolution frames of w x h; paint() changes the current one.
struct Frames {
  int32_t w, h;
  std::vector<uint32_t> pre, cur;
  // Both frames start as the same opaque colour, so only painted pixels differ.
  Frames(int32_t w_, int32_t h_) : w(w_), h(h_), pre(size_t(w_) * h_, 0xFF204060u), cur(pre) {}
  // Adds delta to the blue byte (and the rest of the sum to green) of the
  // pixels in [x0, x1) x [y0, y1).
  void paint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t delta) {
    // The change is split across the low byte and the next one so that a delta over 100 does not
    // all land in one byte; the per-pixel byte difference still sums to delta.
    const uint32_t blue = delta > 100 ? 100 : delta;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) cur[size_t(y) * w + x] = pre[size_t(y) * w + x] + blue + ((delta - blue) << 8);
  }
  std::vector<AttentionRect> find(const OutputRect& out) const {
    std::vector<AttentionRect> found;
    // The band covers the whole frame.
    findHighlightRects(pre.data(), cur.data(), w, h, DiffBand{0, w, 0, h}, out, found);
    return found;
  }
};

TEST(VisualDifference, AHighlightIsHeldWithItsMarginAndTheColourThresholdHolds) {
  const OutputRect out{0, 0, 200, 100};
  Frames f(100, 50);
  f.paint(20, 10, 50, 20, 60);
  const auto found = f.find(out);
  ASSERT_EQ(found.size(), 1u);
  // The frames are half resolution against a 200 × 100 output, so columns 20..50 map to 40..100,
  // widened by 4 to 36..104, and rows 10..20 map to 20..40, widened by 2 to 18..42.
  expectRect(found[0], 36, 18, 104, 42);  // 4 px left and right, 2 above and below

  Frames g(100, 50);
  g.paint(20, 10, 50, 20, 53);
  // A summed channel change of 60 counts and 53 does not, so the threshold lies between them.
  EXPECT_TRUE(g.find(out).empty()) << "a change of 53 is no change";
  Frames a(100, 50);
  a.paint(20, 10, 50, 20, 1);
  for (uint32_t& p : a.cur) p ^= 0xFF000000u;
  EXPECT_TRUE(a.find(out).empty()) << "the fourth byte is ignored";
}

TEST(VisualDifference, RunsGapsAndTheirLimits) {
  const OutputRect out{0, 0, 200, 100};
  struct Paint {
    int32_t x0, y0, x1, y1;
  };
  struct Case {
    const char* why;
    std::vector<Paint> paints;
    size_t rects;
  };
  // A run needs at least 2 rows, at least 9 columns and at least 20 changed pixels. A single quiet
  // row joins two lines, while two quiet rows split them. A row with only 3 changed pixels does
  // not count as changed at this band width.
  const Case cases[] = {
      {"two lines with one quiet row between form one run", {{10, 10, 60, 12}, {10, 13, 40, 15}}, 1},
      {"two quiet rows split them", {{10, 10, 60, 12}, {10, 14, 40, 16}}, 2},
      {"one row high", {{10, 10, 60, 11}}, 0},
      {"8 columns wide", {{10, 10, 18, 20}}, 0},
      {"9 columns wide", {{10, 10, 19, 20}}, 1},
      {"19 changed pixels", {{10, 10, 20, 11}, {10, 11, 19, 12}}, 0},
      {"20 changed pixels", {{10, 10, 20, 12}}, 1},
      {"rows of 3 changed pixels do not qualify", {{10, 10, 13, 30}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Frames f(100, 50);
    for (const Paint& p : c.paints) f.paint(p.x0, p.y0, p.x1, p.y1, 90);
    EXPECT_EQ(f.find(out).size(), c.rects);
  }

  Frames one(100, 50);
  one.paint(10, 10, 60, 12, 90);
  one.paint(10, 13, 40, 15, 90);
  const auto merged = one.find(out);
  ASSERT_EQ(merged.size(), 1u);
  expectRect(merged[0], 16, 18, 124, 32);  // rows 10..15 (the quiet row inside), columns 10..60

  Frames stripes(100, 80);
  // Eighteen 2-row stripes separated by 2 quiet rows form 18 separate runs, of which only 16
  // become rectangles.
  for (int i = 0; i < 18; ++i) stripes.paint(10, 4 * i, 30, 4 * i + 2, 90);
  EXPECT_EQ(stripes.find(out).size(), 16u) << "no run is looked at after the 16th rectangle";
}

// The changed-pixel count a row needs depends on the band width: 5 at 1000 columns, 4 at 899.
TEST(VisualDifference, RowThresholdGrowsWithWideBands) {
  const OutputRect out{0, 0, 2000, 20};
  struct Case {
    int32_t bandCols;
    int32_t changedPerRow;
    bool found;
  };
  const Case cases[] = {{1000, 5, true}, {1000, 4, false}, {899, 4, true}, {899, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bandCols << " columns, " << c.changedPerRow << " changed");
    Frames f(1000, 10);
    // Spread the changes so that the run is wide: every 10th column.
    for (int32_t k = 0; k < c.changedPerRow; ++k) f.paint(100 + 10 * k, 2, 101 + 10 * k, 8, 90);
    std::vector<AttentionRect> found;
    findHighlightRects(f.pre.data(), f.cur.data(), f.w, f.h, DiffBand{0, c.bandCols, 0, 10}, out, found);
    EXPECT_EQ(!found.empty(), c.found);
  }
}

TEST(VisualDifference, BandRowsAndColumns) {
  // The frame is 960 × 540, half of this 1920 × 1080 output. For example, rows 700 and 600 become
  // monitor rows 500 and 400; 400 − 48 = 352 and 500 + 48 = 548, halved to 176..274.
  const OutputRect out{-1920, 200, 1920, 1080};  // a monitor left of and below the primary
  struct Case {
    const char* why;
    IntPoint start, end;
    SmartTargetState smart;
    DiffBand band;
  };
  SmartTargetState window;
  // Window edges are in monitor pixels: 300.4 − 12 = 288.4 halves to 144, and 899.2 + 12 = 911.2
  // halves to 455.6, rounded up to 456. The window only limits columns when its blend exceeds 0.1.
  window.window = AttentionRect{300.4f, 0, 899.2f, 500, WindowContext, true};
  window.windowBlend = 0.11f;
  SmartTargetState faint = window;
  faint.windowBlend = 0.1f;
  SmartTargetState wide = window;
  wide.window = AttentionRect{-500.0f, 0, 5000.0f, 500, WindowContext, true};
  const Case cases[] = {
      {"48 px above and below the press and release rows", {-1000, 700}, {-900, 600}, SmartTargetState{},
       {0, 960, 176, 274}},
      {"near the top: from row 0", {-1000, 230}, {-900, 210}, SmartTargetState{}, {0, 960, 0, 39}},
      {"near the bottom: to the last row", {-1000, 1270}, {-900, 1279}, SmartTargetState{}, {0, 960, 511, 540}},
      {"a shown window limits the columns, 12 px beyond it", {-1000, 700}, {-900, 600}, window, {144, 456, 176, 274}},
      {"a window blend of 0.1 does not", {-1000, 700}, {-900, 600}, faint, {0, 960, 176, 274}},
      {"a window past the output clamps", {-1000, 700}, {-900, 600}, wide, {0, 960, 176, 274}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const DiffBand b = selectionBand(c.start, c.end, out, c.smart, 960, 540);
    EXPECT_EQ(b.firstCol, c.band.firstCol);
    EXPECT_EQ(b.endCol, c.band.endCol);
    EXPECT_EQ(b.firstRow, c.band.firstRow);
    EXPECT_EQ(b.endRow, c.band.endRow);
  }

  Frames f(100, 50);
  f.paint(0, 0, 100, 50, 90);
  std::vector<AttentionRect> found;
  // The whole frame is changed, so only the band's size decides: 19 columns or 2 rows find
  // nothing.
  findHighlightRects(f.pre.data(), f.cur.data(), f.w, f.h, DiffBand{0, 19, 0, 50}, OutputRect{0, 0, 200, 100}, found);
  findHighlightRects(f.pre.data(), f.cur.data(), f.w, f.h, DiffBand{0, 100, 10, 12}, OutputRect{0, 0, 200, 100}, found);
  EXPECT_TRUE(found.empty()) << "a band below 20 columns or 3 rows finds nothing";
  // Twenty columns by three rows is the smallest band that finds something.
  findHighlightRects(f.pre.data(), f.cur.data(), f.w, f.h, DiffBand{0, 20, 10, 13}, OutputRect{0, 0, 200, 100}, found);
  EXPECT_EQ(found.size(), 1u);
  found.clear();
  // The band is limited to the frame, and the margins are clipped at the output's edges, so the
  // result is exactly the output.
  findHighlightRects(f.pre.data(), f.cur.data(), f.w, f.h, DiffBand{-50, 500, -9, 900}, OutputRect{0, 0, 200, 100},
                     found);
  ASSERT_EQ(found.size(), 1u) << "a band beyond the frames is limited to them";
  expectRect(found[0], 0, 0, 200, 100);
}

// The resolution step against the fake read-back and a helper of our own.
HelperSelectionRects helperAnswer;
bool helperHas = false;
// This stands in for the helper query: it fills out only when helperHas is set and reports whether
// it did.
bool readHelper(HelperSelectionRects& out) {
  if (!helperHas) return false;
  out = helperAnswer;
  return true;
}

class Resolve : public ::testing::Test {
 protected:
  void SetUp() override {
    resetWorld();
    helperHas = false;
    helperAnswer = HelperSelectionRects{};
    // 200 × 100 is twice the 100 × 50 test frames, matching the half-resolution read-back.
    gpuPipeline.outputRect = OutputRect{0, 0, 200, 100};
    effectState.focusOn = true;
  }
  SelectionState& sel() { return effectState.selection; }
  void resolveAt(uint64_t t) {
    resolvePendingSelection(effectState, settings, gpuPipeline.outputRect, t, readHelper,
                            tickPlatform().readBackHalfResFrame);
  }
  // A press whose pre-frame is read at t, released at t + 100.
  void drag(const Frames& f, uint64_t t) {
    // The fake hands out its queued frames in order, so the pre-frame must be queued before this
    // resolve reads it. Only after that is the drag marked pending, released at t + 100.
    sel().preFrameWanted = true;
    fake.halfResFrames.push_back(f.pre);
    resolveAt(t);
    sel().pending = true;
    sel().dragRect = rectOf(40, 20, 100, 40);
    sel().dragStartPos = {40, 24};
    sel().dragEndPos = {100, 36};
    sel().releasedAt = t + 100;
  }
};

TEST_F(Resolve, PreFrameThenTheVisualDifferenceSortedInReadingOrder) {
  Frames f(100, 50);
  f.paint(60, 20, 90, 22, 90);  // lower line, further right
  f.paint(10, 10, 40, 12, 90);  // upper line
  drag(f, 1000);
  EXPECT_TRUE(sel().preFrameValid);
  EXPECT_EQ(sel().preFrameWidth, 100);
  EXPECT_EQ(sel().preFrameHeight, 50);
  EXPECT_EQ(countLog("SELECTION pre-frame captured half-res"), 1);

  fake.halfResFrames.push_back(f.cur);
  // Resolution waits 170 ms after the release at 1100: 1269 is too early and 1270 resolves.
  resolveAt(1269);
  EXPECT_TRUE(sel().pending) << "169 ms after the release";
  resolveAt(1270);
  EXPECT_FALSE(sel().pending);
  ASSERT_EQ(sel().rects.size(), 2u);
  // Visual-difference rectangles are sorted by top, then left. The upper line's row 10 maps to 20
  // − 2 = 18, and the lower line's row 20 to 40 − 2 = 38.
  EXPECT_FLOAT_EQ(sel().rects[0].top, 18.0f) << "the upper line first";
  EXPECT_FLOAT_EQ(sel().rects[1].top, 38.0f);
  EXPECT_EQ(sel().heldAt, 1270u);
  EXPECT_EQ(countLog("SELECTION visual diff rects=2 duration=18000 ms"), 1);
  EXPECT_FALSE(sel().preFrameValid) << "dropped after every resolution";
  EXPECT_TRUE(sel().preFramePixels.empty());

  // With nothing pending and no pre-frame wanted, this call reads nothing, so the read-back count
  // stays at two.
  resolveAt(1500);
  EXPECT_EQ(fake.readBackCalls, 2) << "resolved once";
}

TEST_F(Resolve, TheHelpersRectanglesWinOverTheVisualDifference) {
  Frames f(100, 50);
  f.paint(10, 10, 40, 12, 90);
  drag(f, 1000);
  helperHas = true;
  helperAnswer.count = 2;
  const float a[4] = {50, 22, 90, 30}, b[4] = {42, 30, 60, 38};
  std::copy(a, a + 4, helperAnswer.bounds[0]);
  std::copy(b, b + 4, helperAnswer.bounds[1]);
  // The helper's rectangles are taken before any current frame is read, so the count stays at one
  // (the pre-frame). With the origin at 0, each edge moves by 2.5 px only.
  resolveAt(1300);
  ASSERT_EQ(sel().rects.size(), 2u);
  expectRect(sel().rects[0], 47.5f, 19.5f, 92.5f, 32.5f);  // the helper's order, not sorted
  EXPECT_EQ(countLog("SELECTION exact UIA rects=2 duration=18000 ms"), 1);
  EXPECT_EQ(fake.readBackCalls, 1) << "no current frame was read";
  EXPECT_FALSE(sel().preFrameValid);
}

TEST_F(Resolve, FailuresKeepAnEarlierHold) {
  struct Case {
    const char* why;
    std::function<void(Frames&)> arrange;
  };
  // Each case must leave the earlier rectangles and heldAt 500 untouched, log the no-hold line,
  // and still clear pending and the pre-frame. The width 202 no longer matches the 100-wide
  // pre-frame at half resolution. The helper's 203 − 2.5 = 200.5 lies past the right edge 200, so
  // its rectangle clips inverted and is dropped.
  const Case cases[] = {
      {"no change between the frames", [](Frames&) {}},
      {"the current frame cannot be read", [](Frames&) { fake.readBackFails = true; }},
      {"the output changed size since the pre-frame", [](Frames&) { gpuPipeline.outputRect.width = 202; }},
      {"the pre-frame was dropped by a pipeline release", [](Frames&) {
         effectState.selection.preFrameValid = false;
         effectState.selection.preFramePixels.clear();
       }},
      {"the helper's only rectangle lies just past the output's edge", [](Frames&) {
         helperHas = true;
         helperAnswer.count = 1;
         const float past[4] = {203, 24, 240, 36};
         std::copy(past, past + 4, helperAnswer.bounds[0]);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    sel().rects = {rectOf(1, 2, 3, 4)};
    sel().heldAt = 500;
    Frames f(100, 50);
    drag(f, 1000);
    c.arrange(f);
    fake.halfResFrames.push_back(f.cur);
    resolveAt(1300);
    ASSERT_EQ(sel().rects.size(), 1u);
    EXPECT_FLOAT_EQ(sel().rects[0].right, 3.0f);
    EXPECT_EQ(sel().heldAt, 500u);
    EXPECT_EQ(countLog("SELECTION no reliable text highlight detected; no hold created"), 1);
    EXPECT_FALSE(sel().pending);
    EXPECT_FALSE(sel().preFrameValid);
  }
}

// A failed pre-frame read clears the request, the valid flag and any stale pixels, and logs the
// failure.
TEST_F(Resolve, AFailedPreFrameIsLoggedAndEmptied) {
  sel().preFrameWanted = true;
  sel().preFramePixels = {1, 2, 3};
  fake.readBackFails = true;
  resolveAt(1000);
  EXPECT_FALSE(sel().preFrameWanted);
  EXPECT_FALSE(sel().preFrameValid);
  EXPECT_TRUE(sel().preFramePixels.empty());
  EXPECT_EQ(countLog("SELECTION pre-frame unavailable"), 1);
}

}  // namespace
