#pragma once

// Several captures of one tape made into one load file:
//
//   Kettrin --batch --merge OUT.tvx [--json] [--basic-load-count N] [--replace] CAPTURE...
//
// Each capture is decoded as the batch mode decodes a recording; its loads
// are matched with the other captures' and each load of the tape is taken
// from the copies that hold it (TapeMerge.h). Then one line a load on the
// standard output, where it came from, and a line for the tape:
//
//   Load 3: from take2.wav
//   Load 5: bytes 0-211 from take1.wav, 212-499 from take2.wav; checksum matches
//   Load 6: damaged in every capture; bad stop bit at 40.12 s in take1.wav
//   tape.tvx: 8 loads, 1 damaged, from 2 captures, 1.92 s
//
// With --json the same as JSON Lines: an object a load, the batch mode's
// (JsonReport.h) with where it came from, then one for the tape:
//
//   {"number":3,"format":1,"byteCount":517,...,"tapeEnd":14.112018,
//    "source":"take2.wav","kind":"intact","line":"Load 3: from take2.wav"}
//   {"merge":"tape.tvx","status":2,"captures":["take1.wav","take2.wav"],
//    "loads":8,"damaged":1,"seconds":1.92}
//
// kind is "intact" (one copy taken whole), "combined" (damaged copies made
// whole) or "damaged".
//
// OUT.tvx is the load file's name as the writer names it, and none of the
// captures; an existing one is kept unless --replace is given, and it is
// written whole or not at all. A capture that cannot be decoded gets its
// reason and "NAME: not decoded, left out of the merge" on the standard
// error stream; the others are merged all the same. Loads are numbered
// 1 .. n in tape order, load 1 laid out as a Start lays it out.
//
// Exit status as the batch mode's: 0 when the merged tape has no damaged
// load, 2 when it has, 1 when the load file could not be written, no
// capture could be decoded, or the captures are of different tapes.

#include "Kettrin/BatchOptions.h"

// Called by runBatch, which puts the batch mode's answer to the replace
// question, its progress line and its fault rules in place.
int runMerge(const BatchOptions& options);
