#pragma once
// How a call of the core ended, with what the front ends show of it.
#include <string>

/// The code 0 when the call did what it was asked; else the run's code (the classic line's exit
/// status, whose message its front end shows) with what goes with it: `text`, shown on the error
/// stream before the message (as "Error opening template file: ...\n"), and `name`, the drawing
/// specification or file the code is about ("" when none).
struct CoreStatus {
  int code = 0;
  std::string text;
  std::string name;
  bool ok() const { return code == 0; }
};
