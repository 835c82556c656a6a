// The quiet sweep's erasers: worker threads that delete bare names of the run's directory, or move
// them to the trash.
#pragma once
#include "host/host.h"

// Hands a bare name on with the way it goes and its inode number (0 when not known), which orders
// the names of a batch, starting the workers at the first name of a sweep;
// false when there are none (one processor), and the caller disposes of the name itself.
bool HandToErasers(const char* name, DisposalWay way, unsigned long long inode);

// Returns when every name handed on is done and the workers have ended; after StopErasers, when
// each has finished the name in hand.
void FinishErasers();

// From the handler of a signal that ends the run: no worker takes another name. Only what a
// handler may do.
void StopErasers();

// A name handed on whose disposal did not dispose of it (one already gone included), with its
// outcome; false when there is none left to take. Taken after each name handed on and after
// FinishErasers, they never pass the room kept for them.
bool TakeFromErasers(char (&name)[256], Outcome* outcome);
