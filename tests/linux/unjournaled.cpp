// The trash's routines tested on their own: the moves they make are noted in no journal.
#include "host/posix/journal.h"

void NoteMove(const char*, const char*, const struct stat&) {}
