#include "loadfile/MarbekFile.h"

// Placeholders until the load-file writer is in: closing a file being
// written ends no elements. The writer's own file replaces this one.
void MarbekFile::writeLoadClose() {}
void MarbekFile::writeRootClose() {}
