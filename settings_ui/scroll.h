// How a settings window fits a screen lower than its fixed layout: the
// window's height, and where its client area scrolls to.
#pragma once

#include <cstdint>

// The client area's heights in pixels: all of the layout (what the window
// shows at its full height) and the part of it in view. A scroll position is
// the layout's y at the top of the view.
struct ScrollView {
  int32_t content = 0;
  int32_t view = 0;
};

// One scroll step: the rows lie this far apart in both windows.
constexpr int32_t SettingsScrollLine = 34;

// How tall the window opens on a work area from workTop to workBottom. A work
// area at least as tall as the layout leaves the full height, and so does
// one without height (a failed lookup); a lower one gives its own height and
// the client area scrolls.
int32_t settingsWindowHeight(int32_t fullHeight, int32_t workTop, int32_t workBottom);

// The positions run from 0 to content - view (0 when everything is in view).
int32_t maxScrollPosition(const ScrollView& v);
int32_t clampScrollPosition(const ScrollView& v, int32_t position);

// What the user asked of the scroll bar. Thumb carries the position the
// thumb was dragged to.
enum class ScrollRequest { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb, None };

int32_t scrollBarPosition(const ScrollView& v, int32_t position, ScrollRequest request, int32_t thumbPosition);

// Where a turn of the wheel leaves the view, and what it leaves over: the
// part of a pixel, in 120ths, that the messages so far have turned but not
// yet scrolled. Its sign is the direction it was turned in.
struct WheelScroll {
  int32_t position = 0;
  int32_t rest = 0;
};

// A turn of the wheel: wheelDelta as the system reports it (120 a notch,
// positive away from the user, which scrolls up), linesPerNotch the user's
// setting (0 scrolls nothing, UINT32_MAX a page per notch), rest what the
// window's earlier wheel messages left over (0 for none). Touch pads and
// fine wheels send a notch in many small pieces; carried from one message
// to the next, the pieces of a notch scroll exactly what the notch scrolls.
// A turn of direction drops the rest.
WheelScroll wheelScroll(const ScrollView& v, int32_t position, int32_t rest, int32_t wheelDelta,
                        uint32_t linesPerNotch);

// The position that brings the layout's rows top to bottom (a control) into
// view, moving as little as it can; a position that already shows them, with
// a row's room around them where the view has it, is kept.
int32_t revealScrollPosition(const ScrollView& v, int32_t position, int32_t top, int32_t bottom);
