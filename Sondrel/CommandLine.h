#pragma once

// The command line of Sondrel:
//
//   Sondrel [-b bits] [-c channels] [-f footer s] [-g gap s] [-h header s]
//           [-k rate] [-s screen.bmp] [-v verbosity] [-w output] input
//   Sondrel --help | --version
//
// Every option takes a value, either in the same argument (-b16) or as the
// whole next argument (-b 16). The first argument that does not begin with a
// minus sign is the input load file; anything after it is ignored. Without
// arguments, or without an input name, the usage is printed (status 1).

// Runs the whole conversion and returns the process's exit status, 0 or 1.
// --help and --version, as the first argument, print their text on the
// standard output and return 0.
int runSondrel(int argc, char** argv);

// Copies the value of the option at *argv into `value`, at most maxLength
// characters (the rest is dropped); `value` must hold maxLength + 1 bytes.
// A value in the next argument consumes it: argc drops by one and argv moves
// on to it. Returns false, consuming nothing, when the option letter ends
// the argument and no argument follows.
bool getOptionValue(int& argc, char**& argv, char* value, int maxLength);
