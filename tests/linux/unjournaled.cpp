// The trash's routines tested on their own: the moves they make are noted in no journal.
#include "host/linux/journal.h"

void NoteMove(const char*, const char*, const struct stat&) {}
void WriteNotes() {}
