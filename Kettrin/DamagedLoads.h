#pragma once

// Loads damaged on the tape. A bad stop bit, a dropout, noise or a recording
// cut inside a load ends only that load: it keeps the bytes read so far,
// and the decoding goes on with the next load. The load file keeps such a
// load with a `damaged` mark; the user is told, once for the whole run,
// what happened to each and where, in seconds from the start of the
// recording as an audio editor shows it:
//
//   The data of these loads may be damaged:
//   Load 2: read 00, calculated e6 at 12.30 s after 1000 bytes
//   Load 3: bad stop bit at 14.02 s after 517 bytes
//   Load 4: cut short by a dropout at 20.51 s after 12 bytes
//   noise at 22.80 s taken for no load
//   Load 5: bad stop bit at 31.07 s; read on to its end, checksum read 3c, calculated 3d
//
// on the standard error stream and in a message box. A run without such a
// load shows nothing. The command line prints the same lines.
//
// A load read on past a lone bad bit to its end marker names the first bad
// bit and its check sums (or "checksum read and calculated 3d" when they
// agree); a stretch that looked like a load's sync but held no load is
// named where it lies, between the lines of the loads.

#include <string>

class Load;
class MarbekFile;

// What happened to the load and where, one line with its line end; empty
// for an intact load.
std::string damageLine(const Load& load);
// The line of a stretch of noise taken for no load, at `place` seconds.
std::string noiseLine(double place);
// The lines of every damaged load and every stretch of noise, in tape order.
std::string damageLines(MarbekFile& loadFile);

void reportDamagedLoads(MarbekFile& loadFile);
