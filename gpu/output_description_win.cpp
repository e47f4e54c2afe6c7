// The pipeline's call for the chosen output's description.
#include "gpu/output_description_win.h"

HRESULT platformOutputDescription(IDXGIOutput* output, DXGI_OUTPUT_DESC* desc) { return output->GetDesc(desc); }
