#pragma once
// Counts as the reports write them.
#include <cstdint>
#include <string>

/// `count` in decimal with a comma between groups of three digits: "1,204".
std::string GroupedCount(uint64_t count);

/// `count` as GroupedCount writes it and the word for it: "1 line", "3,918 lines".
std::string Counted(uint64_t count, const char* one, const char* many);
