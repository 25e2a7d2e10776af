#pragma once

// The batch mode: whole archives of recordings decoded from the command line,
// each into its load file beside it, by the Start sequence of the dialog
// (StartSequence.h) with no dialog. It builds no window and needs no display.
//
//   Kettrin --batch [--json] [--basic-load-count N] [--replace] RECORDING...
//
// For each recording, one line on the standard output:
//
//   side1.wav: 5 loads, 1 damaged, 0.84 s
//   Load 3: bad stop bit at 12.34 s after 517 bytes
//
// its name, the loads decoded, how many of them are damaged and the time
// taken, then the lines of the damaged loads (DamagedLoads.h); with --json
// one JSON object a line in their place (JsonReport.h), failures included.
// A recording that gets no load file gets its reason and
// "NAME: no load file written" on the standard error stream, and the next
// recording is taken all the same. An existing load file is kept unless
// --replace is given; a replaced one is replaced whole or not at all. A load
// file that an earlier recording of the same run wrote (a.wav and a.WAV,
// game.wav and game.bin.wav) is never replaced by a later one. On a terminal
// a line that rewrites itself shows how far a long recording has come, and
// is wiped before any other line; elsewhere only the result lines are
// written.
//
// With --merge the recordings are captures of one tape, made into one load
// file instead (MergeRun.h), under the same replies, progress line and
// fault rules.
//
// Exit status: 0 when every recording was decoded and written with no
// damaged load, 2 when every one was written but some loads are damaged,
// 1 when any recording was not decoded or not written, and for wrong use
// (one line, nothing read or written).

#include <string>

#include "Kettrin/BatchOptions.h"

namespace BatchStatus {
constexpr int allWell = 0;
constexpr int notWritten = 1;
constexpr int damaged = 2;
}  // namespace BatchStatus

int runBatch(const BatchOptions& options);

// The progress line that runBatch puts in place on a terminal: the
// recording it follows from now on (before that recording is decoded), and
// its wiping, before any other line is written.
void followProgress(const std::string& recording);
void wipeProgress();
