#include "loadfile/MarbekFile.h"

// Placeholder until the load-file reader is in: reading a file yields no
// loads. The reader's own file replaces this one.
int MarbekFile::readTag(const char*) { return 0; }
