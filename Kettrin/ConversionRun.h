#pragma once

// The steps of one conversion run that need no dialog. The Start sequence
// (StartSequence.h), which the Start button and the batch mode both run,
// takes a recording to its load file through these, so both give the same
// file.

#include <functional>
#include <string>

class MarbekFile;

// The settings every run gives the load-file object: a markup load file,
// load 1 as format 2 and the others format 1, the given Basic Load Count.
void setUpRun(MarbekFile& loadFile, int basicLoadCount);

// The base name, the output base (buffers of MarbekFile::textSize) and the
// load file's name of the recording name; or the line that tells the user
// why there are none, empty when there are. Throws Error::badOutputFileName
// for a name that is nothing but an extension.
std::string deriveRunNames(MarbekFile& loadFile, const char* recordingName, char* baseName,
                    char* outputBase, std::string& loadFileName);

// The line for a name that the writer refuses (Error::badOutputFileName).
extern const char invalidOutputNameLine[];

// Decodes the recording and writes its load file, replacing an existing
// one whole (the writer's OutputFile).
void convertRecording(MarbekFile& loadFile, const char* recordingName, char* outputBase);

// Runs the part of a run that reads the recording and writes the load file,
// so that a fault in it ends the run and not the program: fatalStop writes
// the line on the standard error stream, and the notifier unwinds to here
// (the shared code holds its files and buffers in objects). Any other
// exception ends the run the same way, with its line written here. The
// program's own notifier is back when this returns, for faults outside a
// run. Returns the fault's line, empty when there was none.
std::string faultEndingTheStart(const std::function<void()>& work);
