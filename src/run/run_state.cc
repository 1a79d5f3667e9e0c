/*
 * Defines two global objects: the extract settings and the output stream.
 */
#include "run/run_state.h"

ExtractSettings extractSettings;
TextOutputStream extractFile;
