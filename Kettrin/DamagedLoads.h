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
//   Load 5: read from the left channel alone
//   noise at 22.80 s taken for no load
//   Load 6: bad stop bit at 31.07 s; read on to its end, checksum read 3c, calculated 3d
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

// What happened to the load and where, one line with its line end; for a
// load read whole, how it was read when that was not from the recording as
// it stands (recoveryLine), else empty.
std::string damageLine(const Load& load);
// The line of a stretch of noise taken for no load, at `place` seconds.
std::string noiseLine(double place);
// "Load 3: read from the left channel alone" and the like, for a load that a
// second reading read whole; empty for one read as recorded.
std::string recoveryLine(const Load& load);
// The lines of every damaged or read-again load and every stretch of noise,
// in tape order.
std::string damageLines(MarbekFile& loadFile);

void reportDamagedLoads(MarbekFile& loadFile);
