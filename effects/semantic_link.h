// The link to the UI Automation helper program: the shared block and the
// helper process.
#pragma once

void createSemanticSharedBlock();
void launchSemanticHelper();
void closeSemanticLink();
