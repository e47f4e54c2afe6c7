#include "effects/semantic_link.h"

// The helper link is not built yet: no block is created and no helper is
// started, so there is nothing to close.
void createSemanticSharedBlock() {}
void launchSemanticHelper() {}
void closeSemanticLink() {}
