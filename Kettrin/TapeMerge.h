#pragma once

// Several captures of one tape made into one tape: each capture (a
// recording of the tape, decoded on its own) loses different loads, and
// together they often hold every load whole.
//
//   capture 1   L1  L2  L3' L4      L5'        (' damaged)
//   capture 2   L1  L2' L3  L4  Lx  L5'        (Lx a load only it holds)
//               |   |   |   |   |   |
//   tape        L1  L2  L3  L4  Lx  L5 = L5' + L5' byte by byte
//
// The loads are matched by their order on the tape and their contents: an
// alignment of each capture's loads against the tape built so far, that
// keeps the order and pairs the loads whose bytes agree, so that a load
// missing from one capture, or one that only a capture holds, shifts none
// of the others. A load only some captures hold is kept.
//
// Each load of the tape is then taken from its copies:
//   - an intact copy (a load read whole with matching check sums); when the
//     intact copies differ, which the 8-bit check sum lets through, the bytes
//     most of them hold;
//   - otherwise the damaged copies byte by byte: the bytes of a copy are true
//     as far as they go (a load broken off keeps the bytes read before the
//     break), and a byte that copies disagree on is the one most of them hold
//     (a copy broken off before its end first, then the earlier capture, when
//     as many hold either). The result is intact when it reaches the load's
//     end and its check sum is the one the tape holds; otherwise it is the
//     longest run the copies hold, damaged, with the cause and the place of
//     the copy that holds the most. A damaged load that one capture alone
//     holds stays as its decode left it.
//
// Bytes are compared in tape order, whatever layout a copy has: a load
// decoded as the first of its recording has its bytes in two interleaved
// halves (Load.h), the same load decoded later plain. Only the stored pairs
// of a copy count: a load broken off inside a pair keeps the pair's first
// byte in its count, not in its data.
//
// Nothing here reads or writes a file: the captures' loads come in, the
// tape's loads and one line per load come out.

#include <functional>
#include <string>
#include <vector>

#include "loadfile/Load.h"

struct Capture {
    std::string name;  // as the user named it, for the lines
    std::vector<Load> loads;
};

struct MergedLoad {
    Load load;
    // Where it came from, as one line without its line end:
    //   Load 3: from take2.wav
    //   Load 5: bytes 0-211 from take1.wav, 212-499 from take2.wav; checksum matches
    //   Load 6: damaged in every capture; bad stop bit at 40.12 s in take1.wav
    std::string line;
    // The capture whose header, footer and gap the load has.
    std::string source;
    enum class Kind { intact, combined, damaged };
    Kind kind = Kind::intact;
};

struct TapeMerge {
    std::vector<MergedLoad> loads;  // in tape order, numbered from 1
    // Empty, or why there is no tape: a capture none of whose loads matches
    // a load of the captures before it.
    std::string refusal;
};

// The format a load numbered n is written in (the writer's rule): the merged
// loads are laid out in it, as a decode gives them.
using LoadFormatRule = std::function<int(int loadNumber)>;

TapeMerge mergeCaptures(const std::vector<Capture>& captures, const LoadFormatRule& formatOf);

// What spoiled a load and where, as the damage lines word it, without the
// load's number and the byte count: "bad stop bit at 40.12 s".
std::string damageCause(const Load& load);
