#pragma once

// Tape events and recoverable faults travel as these empty types, thrown by
// value and caught by type. Several of them are normal control flow: the end
// of a load's bytes, the end of a tape, the end of a recording.
namespace Error {
struct badWavLength {};       // a half cycle longer than a 0 and a 1 cycle together
struct endOfFile {};          // the end of a recording or of a load file being read
struct badStopBit {};         // a framed byte's stop bit is 0: read on past it, or end there
struct loadComplete {};       // a load's bytes end early (the cause is marked on the load)
struct conversionComplete {}; // the tape has ended while looking for a next load
struct badOutputFileName {};  // a name that is nothing but the extension to cut
struct badLoadNumber {};      // a load index outside the load list
}  // namespace Error
