// The helper link's glue: the named shared block and the helper process.
#pragma once

// Start-up (outside safe mode) and the overlay window's WM_DESTROY.
void createSemanticSharedBlock();
void launchSemanticHelper();
void closeSemanticLink();
