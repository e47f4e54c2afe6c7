// The text-selection hold: after a drag, the selected text stays clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/effect_state.h"

struct Settings;
struct OutputRect;

// The helper program's selection rectangles as one consistent read gave them:
// screen pixels, left, top, right, bottom, in the helper's order.
struct HelperSelectionRects {
  int32_t count = 0;
  float bounds[MaxSelectionRects][4] = {};
};
// Takes one consistent copy of the helper's selection; false when there is
// none (no block, wrong magic or version, a write in between, nothing
// published).
using ReadHelperSelection = bool (*)(HelperSelectionRects& out);
// Mip 1 of the capture, row by row; false (and the array untouched) when it
// cannot be read.
using ReadHalfResFrame = bool (*)(std::vector<uint32_t>& pixels);

// Reading order: by top, then by left; false when a value is not a number.
bool compareByYThenX(const AttentionRect& a, const AttentionRect& b);

// The helper's rectangles (count clamped to 0..16) that lie near the drag,
// grown by 2.5 px and clipped to the output, appended to found; returns how
// many were taken. A rectangle that clips to nothing is dropped.
std::size_t takeHelperSelectionRects(const float (*bounds)[4], int32_t count, const AttentionRect& dragRect,
                                     const OutputRect& out, std::vector<AttentionRect>& found);

// The part of a w x h half-resolution frame that the visual difference
// searches: rows and columns, end exclusive.
struct DiffBand {
  int32_t firstCol = 0;
  int32_t endCol = 0;
  int32_t firstRow = 0;
  int32_t endRow = 0;
};
// 48 monitor pixels above and below the drag's press and release rows; the
// window context's columns with 12 pixels on each side while it is shown,
// else every column.
DiffBand selectionBand(IntPoint dragStart, IntPoint dragEnd, const OutputRect& out, const SmartTargetState& smart,
                       int32_t w, int32_t h);
// The rectangles (monitor pixels, at most 16, in the order found) of the
// highlight that appeared between the pre-frame and the current frame inside
// the band, which is first limited to the frames. Both frames are w x h
// pixels. A band narrower than 20 columns or lower than 3 rows finds nothing.
void findHighlightRects(const uint32_t* pre, const uint32_t* cur, int32_t w, int32_t h, DiffBand band,
                        const OutputRect& out, std::vector<AttentionRect>& found);

// The frame-tick step: reads a wanted pre-frame and resolves a pending drag
// at least 170 ms after its release, from the helper's rectangles or else
// from the visual difference of two read-backs of the output's capture.
void resolvePendingSelection(EffectState& state, const Settings& s, const OutputRect& output, uint64_t now,
                             ReadHelperSelection readHelper, ReadHalfResFrame readFrame);
