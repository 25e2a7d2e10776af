#pragma once

// The status hooks: how the shared code shows what it is doing. The wave-file
// reader reports its progress, the tape decoder the load it is decoding, and
// the load-file writer every BASIC and hex line it writes. The desktop program
// defines them and binds them to its dialog; the command-line program links a
// set that does nothing (NoStatusHooks.cpp); tests link a set that records.

class CEdit;

void updateProgress(double position, double duration);  // seconds read, seconds in all
void showByteCount(int count);
void showLoadNumber(int number);
void showReadChecksum(int checksum);
void showCalculatedChecksum(int checksum);
void appendToEdit(CEdit* edit, const char* text);
void appendBasicLine(int number, const char* text);
void scrollBasicListingTop();
void scrollHexDumpTop();
// One hex line of the count bytes that end at data[lastIndex] (count 1 to 16).
void appendHexLine(const unsigned char* data, int address, int lastIndex, int count);
// The samples of a block just read from the recording, as the wave file
// caches them: count values of width bytes (1: unsigned 8-bit, 2: signed
// 16-bit little-endian), the first at firstSecond from the first sample,
// the next secondsPerValue later, in a recording of duration seconds. The
// bytes are only valid during the call. The same block may come again when
// the reader goes back.
void showSignalBlock(const unsigned char* values, int count, int width, double firstSecond,
                     double secondsPerValue, double duration);
