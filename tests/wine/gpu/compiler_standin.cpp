// A stand-in for the HLSL compiler, for Wine 8, whose D3DCompile cannot
// compile the compositor: it notes the texts the pipeline hands over and
// compiles small shaders with the compositor's bindings in their place (the
// pass then draws the captured frame unchanged), or fails with an error text.
#include <d3dcompiler.h>

#include <cstring>
#include <string>

#include "com_standin.h"
#include "gpu/compile_win.h"
#include "gpu/pipeline_win.h"
#include "standins.h"

namespace standin {
namespace {

const char* const StandInVs =
    "struct O { float4 p : SV_POSITION; float2 uv : TEXCOORD0; };\n"
    "O main(uint id : SV_VertexID) {\n"
    "  O o;\n"
    "  float2 q = float2((float)((id << 1) & 2), (float)(id & 2));\n"
    "  o.uv = q;\n"
    "  o.p = float4(q.x * 2.0 - 1.0, q.y * -2.0 + 1.0, 0.0, 1.0);\n"
    "  return o;\n"
    "}\n";
const char* const StandInPs =
    "Texture2D tex0 : register(t0);\n"
    "SamplerState sam0 : register(s0);\n"
    "float4 main(float4 p : SV_POSITION, float2 uv : TEXCOORD0) : SV_TARGET {\n"
    "  return tex0.Sample(sam0, uv);\n"
    "}\n";

// An error blob as the compiler makes one.
class TextBlob : public ComObject<ID3D10Blob> {
 public:
  explicit TextBlob(std::string text) : text_(std::move(text)) {}
  LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return text_.data(); }
  SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return text_.size(); }  // no NUL, as may happen

 private:
  std::string text_;
};

}  // namespace
}  // namespace standin

HRESULT platformCompileHlsl(const char* source, size_t length, const char* profile, ID3DBlob** byteCode,
                            ID3DBlob** errors) {
  if (standin::control.compileFails) {
    *byteCode = nullptr;
    *errors = new standin::TextBlob("compositor.hlsl(12,3): error X3004: undeclared identifier 'q'");
    return E_FAIL;
  }
  const bool vertex = std::strcmp(profile, "vs_4_0") == 0;
  (vertex ? standin::control.vsSource : standin::control.psSource) = source;
  const char* text = vertex ? standin::StandInVs : standin::StandInPs;
  return D3DCompile(text, std::strlen(text), nullptr, nullptr, nullptr, "main", profile, 0, 0, byteCode, errors);
}

