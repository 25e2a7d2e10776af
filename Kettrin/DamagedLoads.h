#pragma once

// Loads damaged on the tape. A dropout, noise or a recording cut inside a
// load still gives a load of whatever bytes were read, and the load file
// keeps only the checksum calculated from them, so it would pass for a good
// load ever after. The checksum read from the tape tells: where it differs
// from the calculated one, or where the load was cut short before its
// checksum byte (so nothing confirms its bytes), the user is told, once for
// the whole run:
//
//   The data of these loads may be damaged (their checksums differ):
//   Load 2: read 00, calculated e6
//   Load 3: cut short before its checksum, calculated 00
//
// on the standard error stream and in a message box. A run without such a
// load shows nothing.

class MarbekFile;

void reportDamagedLoads(MarbekFile& loadFile);
