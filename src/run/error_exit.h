#pragma once
// The one error exit: a numbered message from a fixed table, the offending drawing
// specification when there is one, a key wait, and the code as exit status.

inline constexpr int kErrorCodeCount = 13;

/// The message of `code` (1 to 13), without its exclamation mark; "" for any other code.
const char* ErrorMessage(int code);

/// Writes "ERROR(code):  " to standard output, the message, `offendingName` (the drawing
/// specification or file that failed, when there is one) and the key prompt to the error stream,
/// waits for a key and ends the process with `code` as status.
[[noreturn]] void ErrorExit(int code, const char* offendingName = nullptr);
