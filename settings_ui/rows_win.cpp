/*
 * Wraps the shared text rules in Win32 calls. Values are formatted into edit boxes, and edit texts
 * are read back through GetWindowTextW and the parsers. editFieldSource packs the window handle as
 * the context of a FieldSource whose two callbacks cast it back, so readForm can check a window
 * without Win32 types. Controls are made as visible children that carry the default GUI font.
 */
#include "settings_ui/rows_win.h"

#include <string>

#include "settings_ui/rows.h"

void applyDefaultGuiFont(HWND control) {
  // TRUE as lParam asks the control to redraw with the new font at once.
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
}

void setEditFloat(HWND control, double value, int decimals) {
  SetWindowTextW(control, formatEditFloat(value, decimals).c_str());
}

void setEditSeconds(HWND control, uint32_t ms) { SetWindowTextW(control, formatEditSeconds(ms).c_str()); }

namespace {

std::wstring editText(HWND window, int id) {
  wchar_t text[EditTextLimit + 1] = {};
  // The buffer holds EditTextLimit characters plus the terminator, so GetWindowTextW cuts longer
  // text there and the parser never sees more than it judges.
  GetWindowTextW(GetDlgItem(window, id), text, static_cast<int>(EditTextLimit + 1));
  return text;
}

bool sourceSeconds(void* ctx, int id, double min, double max, uint32_t& out) {
  // ctx is the window handle that editFieldSource stored.
  return readEditSeconds(static_cast<HWND>(ctx), id, min, max, out);
}

bool sourceFloat(void* ctx, int id, double min, double max, float& out) {
  return readEditFloat(static_cast<HWND>(ctx), id, min, max, out);
}

}  // namespace

bool readEditFloat(HWND window, int id, double min, double max, float& out) {
  return parseEditFloat(editText(window, id), min, max, out);
}

bool readEditSeconds(HWND window, int id, double min, double max, uint32_t& out) {
  return parseEditSeconds(editText(window, id), min, max, out);
}

HWND createChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, int x,
                 int y, int width, int height, int id) {
  // The control id travels in the HMENU argument, where child windows take it.
  HWND control = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                 nullptr);
  // A failed creation returns null and gets no font.
  if (control) applyDefaultGuiFont(control);
  return control;
}

void createLabel(HWND parent, const wchar_t* text, int y) {
  // Labels take id 0 and no tab stop, as they take no input.
  createChild(parent, L"STATIC", text, 0, 0, 20, y, 225, 24, 0);
}

HWND createEditControl(HWND parent, int id, int y) {
  // Starting 4 px above the label and 4 px taller, the edit box ends at the same bottom as its
  // label.
  return createChild(parent, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 255, y - 4, 100, 28, id);
}

void fillEdit(HWND window, const FormField& field, const Settings& s) {
  HWND control = GetDlgItem(window, field.id);
  const EditFill fill = editFill(field, s);
  // editFill decides the form: a Seconds field shows its milliseconds as seconds, any other its
  // value with its decimals.
  if (fill.seconds) {
    setEditSeconds(control, fill.ms);
  } else {
    setEditFloat(control, fill.value, fill.decimals);
  }
}

FieldSource editFieldSource(HWND window) { return FieldSource{sourceSeconds, sourceFloat, window}; }

bool isChecked(HWND window, int id) {
  // An indeterminate box counts as unchecked.
  return SendDlgItemMessageW(window, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}
