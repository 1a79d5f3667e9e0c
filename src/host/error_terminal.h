#pragma once
// The error stream as a terminal: whether it is one, and how wide it is, for a progress line
// that is refreshed in place.

/// True when the error stream is a terminal.
bool ErrorStreamIsTerminal();

/// The width of the error stream's terminal in columns; 80 when the host cannot tell.
int ErrorTerminalColumns();
