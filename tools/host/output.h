// The host's one way to print. The console's Ctrl-C handler, a plug-in that
// ends the process and a call that never returns all end the run from other
// threads while the main thread may be printing: every line goes out under
// one lock, and once the run's last line (the summary) is out, nothing more
// is printed.
#ifndef TOOLS_HOST_OUTPUT_H
#define TOOLS_HOST_OUTPUT_H

#include <cstdio>
#include <string>

// Utf8, for a path of the user's in the host's output.
#include "windows_text.h"

// Prints formatted text to standard output (Say) or standard error (Complain)
// and flushes it; nothing once the run has ended.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Complain(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints the last words and then the summary (each if not ""), under the
// lock, once: false when the run had already ended (from another thread, say).
bool SayLastLines(const std::string& lastWords, const std::string& summary);

// Whether a line to standard output failed to go out (the status of a run
// whose report is not whole is never 0), and the word of it, on standard
// error, which prints even once the run has ended.
bool OutputLost();
void ComplainOfLostOutput();

// Sends the report to out and err from now on, not to the process's
// standard output and error: the worker's, whose standard handles and C
// runtime streams the plug-in shares, and may write to or close.
void UseReportStreams(FILE* out, FILE* err);

// Ends the process at once with status, after the output has been flushed:
// no plug-in code runs after this (a hung DllMain holds the loader lock, so
// an orderly exit could wait for ever).
[[noreturn]] void EndProcessNow(unsigned status);

#endif
