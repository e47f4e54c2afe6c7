// The pipeline's call into D3DCompile.
#include "gpu/compile_win.h"

#include <d3dcompiler.h>

#include "gpu/pipeline_win.h"

// Calls D3DCompile with no source name, macros or include handler. It uses entry point "main",
// optimisation level 3 and no effect flags.
HRESULT platformCompileHlsl(const char* source, size_t length, const char* profile, ID3DBlob** byteCode,
                            ID3DBlob** errors) {
  return D3DCompile(source, length, nullptr, nullptr, nullptr, "main", profile, D3DCOMPILE_OPTIMIZATION_LEVEL3, 0,
                    byteCode, errors);
}
