// The pipeline's call into desktop duplication.
#include "gpu/duplication_win.h"

#include "gpu/pipeline_win.h"

HRESULT platformDuplicateOutput(IDXGIOutput1* output, ID3D11Device* device, IDXGIOutputDuplication** duplication) {
  return output->DuplicateOutput(device, duplication);
}
