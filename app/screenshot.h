// Screenshot mode: the frozen, capturable overlay, and the keyboard hook.
#pragma once

#include <cstdint>

struct AppShell;
struct GpuPipeline;

// Durations of the mode.
constexpr uint32_t ScreenshotShortMs = 1400;
constexpr uint32_t ScreenshotLongMs = 30000;
constexpr uint32_t ScreenshotEndDelayMs = 850;
constexpr uint32_t ScreenshotTimerMs = 14;

// What a key-down event seen by the keyboard hook asks for.
enum class ScreenshotKey { None, TriggerShort, TriggerLong, RequestEnd };
// vk is the event's virtual-key code; winDown and shiftDown are the keys'
// current states. Control, Alt and the event's flags do not matter, and every
// auto-repeated key-down counts again.
ScreenshotKey classifyScreenshotKey(uint32_t vk, bool winDown, bool shiftDown, bool screenshotMode);

// A frame can be frozen only while the overlay shows a rendered frame.
bool canFreezeFrame(const AppShell& shell, const GpuPipeline& gpu);
// Sets the deadline of a mode that is on (newly or already): 30000 ms once
// the mode is long, else 1400 ms, counted from now.
void renewScreenshotDeadline(AppShell& shell, bool longMode, uint64_t now);
// An end request (Esc, or a released mouse button in the long mode): the
// mode ends 850 ms from now, sooner or later than it would have. Outside the
// mode nothing changes.
void requestScreenshotEnd(AppShell& shell, uint64_t now);
// The mode is over; exclusionRestored says whether the overlay is excluded
// from capture again. The next present runs the taskbar guard at once.
void clearScreenshotMode(AppShell& shell, GpuPipeline& gpu, bool exclusionRestored);
