// Stand-ins for the platform pieces Wine lacks, written from what the
// pipeline expects of them, and steered by the test.
#pragma once

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>

#include <deque>
#include <string>
#include <vector>

namespace standin {

// What the next AcquireNextFrame of the stand-in duplication does.
enum class Acquire { Timeout, AccessLost, Fail, Frame, NotATexture };

struct Control {
  HRESULT duplicateResult = S_OK;        // DuplicateOutput's result
  UINT modeWidth = 1920, modeHeight = 1080;
  DXGI_FORMAT modeFormat = DXGI_FORMAT_B8G8R8A8_UNORM;
  DXGI_MODE_ROTATION rotation = DXGI_MODE_ROTATION_IDENTITY;        // the duplication's
  DXGI_MODE_ROTATION outputRotation = DXGI_MODE_ROTATION_IDENTITY;  // the chosen output's description
  int outputDescriptions = 0;            // the chosen output's description read
  int duplicateCalls = 0;                // DuplicateOutput called
  int devicesMade = 0;                   // D3D11CreateDevice called (device_counter.cpp)
  bool compileFails = false;             // with an error text
  std::deque<Acquire> script;            // empty: Timeout
  ID3D11Texture2D* frame = nullptr;      // handed out by Acquire::Frame (not owned)
  int acquireCalls = 0;
  int releaseFrameCalls = 0;
  int heldFrames = 0;                    // frame resources not yet released
  UINT lastTimeout = 12345;
  // Seen when the duplication's last reference went: the pipeline's state then.
  bool duplicationDestroyed = false;
  bool swapChainGoneFirst = false;
  bool textureGoneFirst = false;
  bool deviceStillThere = false;
  int hideOverlayCalls = 0;
  const char* vsSource = nullptr;        // texts handed to the compiler
  const char* psSource = nullptr;
  HWND taskbar = nullptr;                // what the taskbar lookup finds
  int taskbarLookups = 0;
};
extern Control control;

void reset();
std::vector<std::string>& logLines();
int countLog(const std::string& text);
bool logHas(const std::string& text);

}  // namespace standin
