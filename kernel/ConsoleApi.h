// The terminal, as the terminal binding of the windowing services needs it: whether a
// standard stream is a terminal, catching the signals that end a run, and waiting for
// the user's Enter in a way that such a signal ends.
#pragma once

// nStream: 0 standard input, 1 standard output, 2 standard error.
bool ConsoleIsTerminal(int nStream);

// From now on Ctrl+C, and the requests of the system to end the program, call
// pfnHandler with the signal's number, once each: a second one ends the program as the
// system would. A reader of the output that goes away does not end the program.
void ConsoleCatchSignals(void (*pfnHandler)(int));

// Reads standard input up to the end of a line. FALSE at the end of the input, on an
// error, or when a signal came meanwhile.
bool ConsoleReadLine();
