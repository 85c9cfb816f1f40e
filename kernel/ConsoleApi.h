// The terminal, as the terminal binding of the windowing services needs it: whether a
// standard stream is a terminal, the program's texts readable on it, catching the
// signals that end a run, and waiting for the user's Enter in a way that such a signal
// ends.
#pragma once

#include <string>

// nStream: 0 standard input, 1 standard output, 2 standard error.
bool ConsoleIsTerminal(int nStream);
// Whether the stream is a terminal that moves its cursor on the usual escape sequences
// (up, down, clear to the end of the line or of the screen), so that lines above the
// last can be redrawn.
bool ConsoleMovesCursor(int nStream);

// From now on what the program writes to std::cout and std::cerr (its texts in the
// system's multi-byte encoding) reads right: on a console whatever code page the console
// shows, anywhere else (a file, a pipe) as UTF-8. Texts are written as they are put, so
// none waits for a way out. Call once, before the first text.
void ConsoleSetUpOutput();

// From now on Ctrl+C, and the requests of the system to end the program, stop the port
// writes: no port write begins any more, pfnHandler is called with the signal's number,
// and then the writes under way are cancelled. Once each: a second one ends the program
// as the system would. A reader of the output that goes away does not end the program.
void ConsoleCatchSignals(void (*pfnHandler)(int));

// The stop: every port write from now on fails as a cancelled write does (the last
// error ECANCELED, on Windows ERROR_OPERATION_ABORTED) and sends nothing, so the job
// that writes ends on its own failure path and its caller closes what it holds; a write
// under way, even one that the far end holds up, is cancelled the same way (once
// ConsoleCatchSignals has run; safe in a signal handler).
void ConsoleStopWrites();
// The same for the calling thread's port writes alone: one port's stop among several.
void ConsoleStopThisThreadsWrites();
// true once the stop was asked for, for every thread or for the calling one.
bool ConsoleWritesStopped();

// Reads standard input up to the end of a line, the line's text (without its CR LF or LF)
// into *pstrLine when asked for. FALSE at the end of the input, on an error, or when a
// signal came meanwhile.
bool ConsoleReadLine(std::string* pstrLine = nullptr);
