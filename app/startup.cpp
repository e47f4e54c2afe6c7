/*
 * Decides safe mode from the command line and the Shift key, and holds the first-run notice text
 * and the single-instance mutex name that wWinMain uses.
 */
#include "app/startup.h"

#include <cwchar>

bool detectSafeMode(const wchar_t* commandLine, bool shiftDown) {
  const wchar_t* line = commandLine ? commandLine : L"";
  if (std::wcsstr(line, L"/safe") || std::wcsstr(line, L"--safe")) return true;
  return shiftDown;
}

const wchar_t* const FirstRunNoticeCaption = L"欢迎使用 Halcyra";

const wchar_t* const FirstRunNoticeText =
    L"Halcyra 会在本机处理桌面像素、鼠标位置、窗口几何信息和 UI Automation 元数据，用于生成专注与模糊效果。\n"
    L"\n"
    L"核心功能默认不会上传屏幕截图、选中文字、窗口内容或鼠标轨迹。\n"
    L"\n"
    L"Alt+Space：切换专注效果\n"
    L"启动时按住 Shift：安全模式\n"
    L"\n"
    L"点击“确定”继续。";

const wchar_t* const InstanceMutexName = L"Local\\Halcyra_0_9_BETA_Instance";
