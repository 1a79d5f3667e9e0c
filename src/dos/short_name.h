#pragma once
// 8.3 names: which host names are valid DOS names and the DOS form of a name or pattern.
#include <string>

/// True for the characters a DOS file name may hold: letters, digits and ! # $ % & ' ( ) - @ ^
/// _ ` { } ~.
bool IsShortNameCharacter(unsigned char c);

/// True when `name` is a valid 8.3 name in any letter case: a name of 1 to 8 valid characters,
/// then optionally a dot and an extension of 1 to 3 valid characters.
bool IsValidShortName(const std::string& name);

/// The 8.3 form a DOS name or pattern is compared in: the name up to the first dot cut to 8
/// characters, the extension after it cut to 3, joined by a dot when there is an extension, upper
/// case. "." and ".." stay themselves.
std::string NormalizeShortName(const std::string& name);

/// `text` with the letters a to z upper-cased.
std::string UpperCaseCopy(const std::string& text);
