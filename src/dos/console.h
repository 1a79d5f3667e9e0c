#pragma once
// The console: the process's controlling terminal. A process without one does nothing here,
// and its key waits return at once.

/// Clears the screen and puts the cursor in the top left corner.
void ConsoleClearScreen();

/// Clears the console line from the cursor to its end.
void ConsoleClearToEndOfLine();

/// Reads the cursor's column and row, both counted from 1. False when there is no console.
bool ConsoleCursor(int* column, int* row);

/// Moves the cursor to `column`, `row` (counted from 1).
void ConsoleMoveCursor(int column, int row);

/// Waits for one key, read without echo, and returns its code (27 for ESC); -1 at once when
/// there is no console.
int ConsoleWaitKey();
