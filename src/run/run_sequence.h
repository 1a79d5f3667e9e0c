#pragma once
// The program's run: the title, the command line's four arguments turned into run state in a
// fixed order, the enumeration of the drawings, and the release of every list.
#include <cstdint>

/// Clears the screen, then writes "TAGSIFT <version>" and an empty line to standard output.
void ShowTitle();

/// Writes the eleven lines of the usage screen to standard output; on a terminal it then
/// prompts on the error stream and waits for a key.
void ShowUsage();

struct ClassicRun;

/// The line form "SDF" or "CDF" (in any letter case) names: kOutputSdf or kOutputCdf; ends the
/// run with code 11 for anything else.
int16_t SelectOutputFormat(const char* format);

/// Creates the extract file named by `name` (upper-cased in place) with its extension replaced
/// by ".TXT", as the run's extract file; ends the run with code 3 when it cannot be created, when
/// the name passes the DOS path limits, or when it has no file name part, and with code 12,
/// naming it, when it is the template file `templateName` under any spelling. A run of more
/// than one job (`jobs`) that shows nothing on a terminal meanwhile has an existing file cut
/// beside its reading (SettleExtractFile before anything is shown).
void OpenExtractFile(ClassicRun* run, char* name, const char* templateName, int jobs);

/// The whole run over the program's arguments. Returns the exit status, 0 after a complete run
/// and 1 after the usage screen; every error ends the process on its own.
int RunTagsift(int argc, char** argv);
