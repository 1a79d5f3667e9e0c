#pragma once
// The wildcards * and ? in host paths, expanded as a shell expands them: the Windows command
// prompt leaves them to the program.
#include <string>
#include <vector>

/// The host paths that `pattern` names. Each component that holds * (any characters) or ? (one
/// character) is matched, without regard to the case of a to z, against the entries of the
/// folders the components before it name (a component before the last only against folders;
/// a leading "." only by a pattern that begins with one); each folder's matches come in byte
/// order of their names, as a folder search takes them. "/" and "\" both separate components,
/// and each match is joined with the separator the pattern has there. A pattern without a
/// wildcard, or one that matches nothing, is given back as it is (the search then reports it).
std::vector<std::string> ExpandPathPattern(const std::string& pattern);

/// Whether `name` matches the one-component `pattern` as ExpandPathPattern matches it.
bool PathPatternMatch(const std::string& pattern, const std::string& name);

/// The PATH argument `argument` as the program takes it: on Windows, where the command prompt
/// does not expand wildcards, ExpandPathPattern's paths; elsewhere, where the shell has expanded
/// them, the argument itself.
std::vector<std::string> ExpandHostPathArgument(const std::string& argument);
