#include "settings_ui/scroll_win.h"

#include "settings_ui/scroll.h"

namespace {

bool scrolls(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0; }

// The scroll bar holds the window's scroll position and sizes: the layout's
// height in its range, the view's in its page. The wheel's unscrolled rest
// is kept apart, in a window property (below).
bool readScroll(HWND window, ScrollView& view, int32_t& position, int32_t* thumbPosition = nullptr) {
  if (!scrolls(window)) return false;
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  if (!GetScrollInfo(window, SB_VERT, &info)) return false;
  view.content = info.nMax - info.nMin + 1;
  view.view = static_cast<int32_t>(info.nPage);
  position = info.nPos;
  if (thumbPosition) *thumbPosition = info.nTrackPos;
  return true;
}

// The system moves every control by the step and copies what stays in view,
// so that only the band coming into view is painted afresh.
void moveContent(HWND window, int32_t from, int32_t to) {
  if (from == to) return;
  ScrollWindowEx(window, 0, from - to, nullptr, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  // Painted now rather than at the next idle moment: a held wheel or a
  // dragged thumb would otherwise show a trail of half-moved controls.
  UpdateWindow(window);
}

// What the window's last wheel messages turned but did not yet scroll, kept
// with the window itself; none is kept as no property.
constexpr const wchar_t* WheelRestProperty = L"HalcyraWheelRest";

int32_t wheelRest(HWND window) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(GetPropW(window, WheelRestProperty)));
}

void keepWheelRest(HWND window, int32_t rest) {
  if (rest == 0) {
    RemovePropW(window, WheelRestProperty);
  } else {
    SetPropW(window, WheelRestProperty, reinterpret_cast<HANDLE>(static_cast<intptr_t>(rest)));
  }
}

// Every position but the wheel's own drops what the wheel left over: a rest
// belongs to the turn that left it, not to the next one after a jump.
void scrollTo(HWND window, int32_t from, int32_t to, int32_t rest = 0) {
  keepWheelRest(window, rest);
  if (from == to) return;
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  info.nPos = to;
  SetScrollInfo(window, SB_VERT, &info, TRUE);
  moveContent(window, from, to);
}

ScrollRequest scrollRequest(WORD code) {
  switch (code) {
    case SB_LINEUP: return ScrollRequest::LineUp;
    case SB_LINEDOWN: return ScrollRequest::LineDown;
    case SB_PAGEUP: return ScrollRequest::PageUp;
    case SB_PAGEDOWN: return ScrollRequest::PageDown;
    case SB_TOP: return ScrollRequest::Top;
    case SB_BOTTOM: return ScrollRequest::Bottom;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return ScrollRequest::Thumb;
    default: return ScrollRequest::None;
  }
}

bool isDroppedList(HWND control) {
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  return lstrcmpiW(className, L"ComboBox") == 0 && SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

}  // namespace

int settingsWindowHeightAt(POINT origin, int width, int fullHeight) {
  const RECT placed = {origin.x, origin.y, origin.x + width, origin.y + fullHeight};
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromRect(&placed, MONITOR_DEFAULTTONEAREST), &info)) return fullHeight;
  return settingsWindowHeight(fullHeight, info.rcWork.top, info.rcWork.bottom);
}

void fitSettingsScroll(HWND window, int fullHeight) {
  if (!scrolls(window)) return;
  RECT outer = {};
  RECT client = {};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  // The layout is the client area the window would have at its full height:
  // the same caption and frame, and the same room below the last row.
  const int frame = (outer.bottom - outer.top) - (client.bottom - client.top);
  const ScrollView view = {fullHeight - frame, client.bottom - client.top};
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  GetScrollInfo(window, SB_VERT, &info);
  const int32_t from = info.nPos;
  const int32_t to = clampScrollPosition(view, from);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  info.nMax = view.content - 1;
  info.nPage = static_cast<UINT>(view.view > 0 ? view.view : 0);
  info.nPos = to;
  SetScrollInfo(window, SB_VERT, &info, TRUE);
  keepWheelRest(window, 0);
  moveContent(window, from, to);
}

bool handleSettingsScroll(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int fullHeight,
                          LRESULT& result) {
  ScrollView view;
  int32_t position = 0;
  int32_t thumb = 0;
  switch (message) {
    case WM_SIZE:
      // A minimised window has no view to fit; it is fitted again when restored.
      if (wParam != SIZE_MINIMIZED) fitSettingsScroll(window, fullHeight);
      return false;
    case WM_VSCROLL:
      // lParam names a scroll bar control; the window's own bar sends null.
      if (lParam != 0 || !readScroll(window, view, position, &thumb)) return false;
      scrollTo(window, position, scrollBarPosition(view, position, scrollRequest(LOWORD(wParam)), thumb));
      result = 0;
      return true;
    case WM_MOUSEWHEEL: {
      if (!readScroll(window, view, position)) return false;
      UINT lines = 3;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      const WheelScroll turn = wheelScroll(view, position, wheelRest(window), GET_WHEEL_DELTA_WPARAM(wParam), lines);
      scrollTo(window, position, turn.position, turn.rest);
      result = 0;
      return true;
    }
    case WM_DESTROY:
      keepWheelRest(window, 0);  // a window's properties go before it does
      return false;
    default:
      return false;
  }
}

void scrollControlIntoView(HWND window, HWND control) {
  ScrollView view;
  int32_t position = 0;
  if (!readScroll(window, view, position)) return;
  RECT r = {};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  scrollTo(window, position, revealScrollPosition(view, position, r.top + position, r.bottom + position));
}

bool routeSettingsWheel(HWND window, const MSG& msg) {
  if (msg.message != WM_MOUSEWHEEL || !scrolls(window)) return false;
  if (msg.hwnd != window && !IsChild(window, msg.hwnd)) return false;
  // The wheel goes to the control with the focus, and an edit box takes it
  // for itself; the window scrolls instead, wherever it has the focus. Only
  // a dropped preset list keeps it, to scroll its items.
  if (isDroppedList(msg.hwnd)) return false;
  SendMessageW(window, WM_MOUSEWHEEL, msg.wParam, msg.lParam);
  return true;
}
