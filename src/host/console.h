#pragma once
// The console: the terminal on standard input. A process whose standard input is not a
// terminal has none: it does nothing here, and its key waits return at once.

/// Whether the process has a console, which the functions below write to.
bool ConsolePresent();

/// Clears the screen and puts the cursor in the top left corner.
void ConsoleClearScreen();

/// Clears the console line from the cursor to its end.
void ConsoleClearToEndOfLine();

/// Reads the cursor's column and row, both counted from 1. False when there is no console.
bool ConsoleCursor(int* column, int* row);

/// Moves the cursor to `column`, `row` (counted from 1).
void ConsoleMoveCursor(int column, int row);

/// Flushes standard output, then waits for one key, read without echo, and returns its code
/// (27 for ESC); -1 at once when there is no console.
int ConsoleWaitKey();

/// Puts the console back as it was before a key wait or a cursor query that is under way; only
/// async-signal-safe calls, for the interrupt handler.
void ConsoleRestoreAfterSignal();
