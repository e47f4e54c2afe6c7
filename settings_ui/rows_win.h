// The row helpers of both settings windows: controls, their font, and the
// texts of their edit boxes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "settings_ui/forms.h"

void applyDefaultGuiFont(HWND control);
void setEditFloat(HWND control, double value, int decimals);
void setEditSeconds(HWND control, uint32_t ms);
// False, with out untouched, unless the field holds one finite number in
// [min, max] (see parseEditFloat and parseEditSeconds).
bool readEditFloat(HWND window, int id, double min, double max, float& out);
bool readEditSeconds(HWND window, int id, double min, double max, uint32_t& out);

// A visible child of a standard class with the default GUI font. Every
// control that takes input also gets WS_TABSTOP from its caller, so the
// keyboard reaches all of them.
HWND createChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, int x,
                 int y, int width, int height, int id);
// The atmosphere window's rows: a label at x 20 and its edit box at x 255,
// 4 px higher.
void createLabel(HWND parent, const wchar_t* text, int y);
HWND createEditControl(HWND parent, int id, int y);

// Shows the field's value in the edit box with id.
void fillEdit(HWND window, const FormField& field, const Settings& s);
// The window's edit boxes as the source that readForm checks.
FieldSource editFieldSource(HWND window);
bool isChecked(HWND window, int id);
