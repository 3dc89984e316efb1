// The console as the programs see it: whether a standard stream reaches a terminal, and the text
// colours of the classic Windows console (a terminal elsewhere gets the matching ANSI codes).
#pragma once

namespace ea::platform {

enum class StandardStream { Output, Error };

// True when the stream goes to a terminal or a Windows console, not to a file, a pipe or a
// character device such as NUL.
bool IsTerminal(StandardStream stream);

// True when TERM says "dumb": a terminal that takes no colour or cursor codes.
bool IsDumbTerminal();

// Sets the console text attribute (12 bright red, 10 bright green, 7 normal) when standard
// output is a terminal, NO_COLOR is not set and TERM is not "dumb"; does nothing otherwise.
void SetConsoleColour(int attribute);

} // namespace ea::platform
