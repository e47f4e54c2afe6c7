/*
 * Turns a finished text-selection drag into held rectangles. Each frame tick,
 * resolvePendingSelection first takes a wanted pre-frame. Once the drag has been released long
 * enough, it asks the helper for exact rectangles through takeHelperSelectionRects. When that
 * gives nothing, it limits the search with selectionBand and compares the pre-frame with a fresh
 * half-resolution frame in findHighlightRects. Anything found replaces sel.rects and restarts the
 * hold at heldAt. The pre-frame is dropped after every resolution, so each drag needs its own.
 */
#include "effects/selection.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "base/log.h"
#include "base/settings.h"

namespace {

// A pending drag is left alone until at least this long after its release.
constexpr uint64_t ResolveAfterReleaseMs = 170;
// A helper rectangle is kept only if it meets the drag rectangle widened by 80 px on each side and
// by 60 px above and below.
constexpr float NearDragXPx = 80.0f;
constexpr float NearDragYPx = 60.0f;
constexpr float HelperGrowPx = 2.5f;
// Margins in monitor pixels; floorHalf turns them into 24 half-resolution rows and 6 columns.
constexpr int32_t BandRowsPx = 48;
constexpr int32_t BandColsPx = 12;
// A pixel counts as changed when the summed absolute differences of its three low bytes exceed
// this.
constexpr uint32_t ChangedPixelSum = 53;

// Floor of n / 2 for negative n as well.
int64_t floorHalf(int64_t n) { return n >= 0 ? n / 2 : -((-n + 1) / 2); }

int64_t clampI64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Float edges become integers only through here. NaN gives 0, and anything beyond ±4e18 saturates,
// because converting an out-of-range double to int64_t is undefined and the later ±12 must not
// overflow.
int64_t edgeToInt(double v) {
  if (!(v == v)) return 0;
  if (v <= -4.0e18) return INT64_C(-4000000000000000000);
  if (v >= 4.0e18) return INT64_C(4000000000000000000);
  return static_cast<int64_t>(v);
}

// Example: 0x102030 against 0x000000 gives 16 + 32 + 48 = 96, a changed pixel; the top byte never
// counts.
uint32_t colourDistance(uint32_t a, uint32_t b) {
  uint32_t d = 0;
  for (int i = 0; i < 3; ++i) {
    const int32_t x = static_cast<int32_t>((a >> (8 * i)) & 0xFFu) - static_cast<int32_t>((b >> (8 * i)) & 0xFFu);
    d += static_cast<uint32_t>(x < 0 ? -x : x);
  }
  return d;
}

// Consecutive qualifying rows, end exclusive. Its columns are the union of every row's changed
// span, and total is the sum of changed pixels.
struct Run {
  int32_t firstRow = 0;
  int32_t endRow = 0;
  int32_t firstCol = 0;
  int32_t endCol = 0;
  uint32_t total = 0;
};

void logCount(const char* format, std::size_t count, uint32_t durationMs) {
  char line[120] = {};
  std::snprintf(line, sizeof(line), format, static_cast<int>(count), durationMs);
  writeLog(line);
}

}  // namespace

bool compareByYThenX(const AttentionRect& a, const AttentionRect& b) {
  if (a.top < b.top) return true;
  return a.top == b.top && a.left < b.left;
}

std::size_t takeHelperSelectionRects(const float (*bounds)[4], int32_t count, const AttentionRect& dragRect,
                                     const OutputRect& out, std::vector<AttentionRect>& found) {
  // A negative count reads as none.
  const int32_t n = count < 0 ? 0 : (count > static_cast<int32_t>(MaxSelectionRects) ? 16 : count);
  const float ox = static_cast<float>(out.left);
  const float oy = static_cast<float>(out.top);
  const float ow = static_cast<float>(out.width);
  const float oh = static_cast<float>(out.height);
  std::size_t taken = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float left = bounds[i][0] - ox;
    const float top = bounds[i][1] - oy;
    const float right = bounds[i][2] - ox;
    const float bottom = bounds[i][3] - oy;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) continue;
    // Written negated so that a NaN size is refused too; slivers under 2 px are dropped.
    if (!(right - left >= 2.0f) || !(bottom - top >= 2.0f)) continue;
    // Example: with the drag's right edge at 500, a rectangle starting at x 580 is kept and one
    // starting at 581 is dropped.
    if (right < dragRect.left - NearDragXPx || left > dragRect.right + NearDragXPx ||
        bottom < dragRect.top - NearDragYPx || top > dragRect.bottom + NearDragYPx) {
      continue;
    }
    AttentionRect r;
    r.left = std::fmax(left - HelperGrowPx, 0.0f);
    r.top = std::fmax(top - HelperGrowPx, 0.0f);
    r.right = std::fmin(right + HelperGrowPx, ow);
    r.bottom = std::fmin(bottom + HelperGrowPx, oh);
    // A rectangle beyond the output's edge clips to an empty or inverted one;
    // held, it would replace a good hold with nothing to show.
    if (!(r.right > r.left) || !(r.bottom > r.top)) continue;
    r.kind = TextSelection;
    r.valid = true;
    found.push_back(r);
    ++taken;
  }
  return taken;
}

DiffBand selectionBand(IntPoint dragStart, IntPoint dragEnd, const OutputRect& out, const SmartTargetState& smart,
                       int32_t w, int32_t h) {
  DiffBand band;
  const int64_t y1 = static_cast<int64_t>(std::min(dragStart.y, dragEnd.y)) - out.top;
  const int64_t y2 = static_cast<int64_t>(std::max(dragStart.y, dragEnd.y)) - out.top;
  // Example: press at y 300, release at 400, output top 0: rows floorHalf(252) = 126 up to
  // floorHalf(448) = 224. The clamps keep firstRow inside the frame and endRow at least 1.
  band.firstRow = static_cast<int32_t>(clampI64(floorHalf(y1 - BandRowsPx), 0, h - 1));
  band.endRow = static_cast<int32_t>(clampI64(floorHalf(y2 + BandRowsPx), 1, h));
  band.firstCol = 0;
  band.endCol = w;
  // Only a window context that is valid and more than 10 % blended in narrows the columns; endCol
  // stays at least one past firstCol.
  if (smart.window.valid && smart.windowBlend > 0.1f) {
    const int64_t L = edgeToInt(std::floor(static_cast<double>(smart.window.left)));
    const int64_t R = edgeToInt(std::ceil(static_cast<double>(smart.window.right)));
    band.firstCol = static_cast<int32_t>(clampI64(floorHalf(L - BandColsPx), 0, w - 1));
    band.endCol = static_cast<int32_t>(clampI64(floorHalf(R + BandColsPx), band.firstCol + 1, w));
  }
  return band;
}

void findHighlightRects(const uint32_t* pre, const uint32_t* cur, int32_t w, int32_t h, DiffBand band,
                        const OutputRect& out, std::vector<AttentionRect>& found) {
  // The band is cut to the frame before any pixel index is formed.
  band.firstCol = std::max(band.firstCol, 0);
  band.endCol = std::min(band.endCol, w);
  band.firstRow = std::max(band.firstRow, 0);
  band.endRow = std::min(band.endRow, h);
  const int32_t cols = band.endCol - band.firstCol;
  if (cols < 20 || band.endRow - band.firstRow < 3) return;
  // Changed pixels a row needs in order to qualify: 4 below 900 columns, else one in 180 (10 for
  // 1920 columns).
  const int32_t threshold = cols >= 900 ? cols / 180 : 4;
  std::size_t added = 0;

  auto accept = [&](const Run& run) {
    // A run needs at least 2 rows, more than 8 columns and over 19 changed pixels. It is padded by
    // 2 columns and 1 row within the band, then doubled back to monitor pixels and cut to the
    // output's size.
    if (added >= MaxSelectionRects) return;
    if (run.endRow - run.firstRow < 2 || run.endCol - run.firstCol <= 8 || run.total <= 19) return;
    const int32_t left = std::max(run.firstCol - 2, band.firstCol);
    const int32_t top = std::max(run.firstRow - 1, band.firstRow);
    const int32_t right = std::min(run.endCol + 2, band.endCol);
    const int32_t bottom = std::min(run.endRow + 1, band.endRow);
    AttentionRect r;
    r.left = static_cast<float>(static_cast<int64_t>(left) * 2);
    r.top = static_cast<float>(static_cast<int64_t>(top) * 2);
    r.right = static_cast<float>(std::min<int64_t>(static_cast<int64_t>(right) * 2, out.width));
    r.bottom = static_cast<float>(std::min<int64_t>(static_cast<int64_t>(bottom) * 2, out.height));
    r.kind = TextSelection;
    r.valid = true;
    found.push_back(r);
    ++added;
  };

  bool open = false;
  int32_t misses = 0;  // non-qualifying rows in a row inside the open run
  Run run;
  for (int32_t row = band.firstRow; row < band.endRow && added < MaxSelectionRects; ++row) {
    const std::size_t base = static_cast<std::size_t>(row) * static_cast<std::size_t>(w);
    int32_t count = 0;
    int32_t firstChanged = band.endCol;
    int32_t lastChanged = band.firstCol - 1;
    for (int32_t col = band.firstCol; col < band.endCol; ++col) {
      if (colourDistance(cur[base + col], pre[base + col]) > ChangedPixelSum) {
        ++count;
        if (col < firstChanged) firstChanged = col;
        lastChanged = col;
      }
    }
    // Example: rows 10 and 11 qualify, 12 is quiet, 13 qualifies, 14 and 15 are quiet: one run of
    // rows 10 to 13 is accepted while row 15 is read.
    if (count >= threshold) {
      if (!open) {
        run = Run{row, row + 1, firstChanged, lastChanged + 1, static_cast<uint32_t>(count)};
        open = true;
      } else {
        run.endRow = row + 1;
        run.firstCol = std::min(run.firstCol, firstChanged);
        run.endCol = std::max(run.endCol, lastChanged + 1);
        run.total += static_cast<uint32_t>(count);
      }
      misses = 0;
    } else if (open && ++misses >= 2) {
      // One quiet row between two lines of a selection is tolerated; two
      // end the run after its last qualifying row.
      accept(run);
      open = false;
      misses = 0;
    }
  }
  if (open) accept(run);
}

void resolvePendingSelection(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now,
                             ReadHelperSelection readHelper, ReadHalfResFrame readFrame) {
  SelectionState& sel = state.selection;
  const int32_t w = static_cast<int32_t>(halfResExtent(output.width));
  const int32_t h = static_cast<int32_t>(halfResExtent(output.height));

  // The pre-frame is read on the tick after it was wanted, whether or not a drag is pending yet.
  // Its size is recorded for the later match.
  if (sel.preFrameWanted) {
    sel.preFrameWanted = false;
    sel.preFrameValid = readFrame(sel.preFramePixels);
    if (sel.preFrameValid) {
      sel.preFrameWidth = w;
      sel.preFrameHeight = h;
      writeLog("SELECTION pre-frame captured half-res");
    } else {
      // A failed read leaves the array as it was, so it is emptied here to drop an older frame.
      sel.preFramePixels.clear();
      writeLog("SELECTION pre-frame unavailable");
    }
  }

  if (!sel.pending || now - sel.releasedAt < ResolveAfterReleaseMs) return;
  sel.pending = false;  // each drag is resolved once, whatever the outcome

  std::vector<AttentionRect> found;
  HelperSelectionRects helper;
  // The helper is asked first, if one is given; its rectangles keep the helper's order.
  if (readHelper && readHelper(helper) &&
      takeHelperSelectionRects(helper.bounds, helper.count, sel.dragRect, output, found) > 0) {
    sel.rects.swap(found);
    sel.heldAt = now;
    logCount("SELECTION exact UIA rects=%d duration=%" PRIu32 " ms", sel.rects.size(), s.selectionResidualMs);
  } else {
    found.clear();
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<uint32_t> current;
    // The comparison runs only with a pre-frame of the current output size and a current frame of
    // exactly w × h pixels. After a size change it finds nothing.
    if (sel.preFrameValid && sel.preFrameWidth == w && sel.preFrameHeight == h &&
        sel.preFramePixels.size() == count && readFrame(current) && current.size() == count) {
      const DiffBand band = selectionBand(sel.dragStartPos, sel.dragEndPos, output, state.smart, w, h);
      findHighlightRects(sel.preFramePixels.data(), current.data(), w, h, band, output, found);
    }
    if (!found.empty()) {
      // Comparison results come in scan order and are put into reading order.
      std::sort(found.begin(), found.end(), compareByYThenX);
      sel.rects.swap(found);
      sel.heldAt = now;
      logCount("SELECTION visual diff rects=%d duration=%" PRIu32 " ms", sel.rects.size(), s.selectionResidualMs);
    } else {
      // An earlier hold, if any, runs on until its own time ends.
      writeLog("SELECTION no reliable text highlight detected; no hold created");
    }
  }
  // A pre-frame serves one resolution only, whether anything was found or not.
  sel.preFrameValid = false;
  sel.preFramePixels.clear();
}
