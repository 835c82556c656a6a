// The quiet sweep's erasers: worker threads that delete bare names of the run's directory, or move
// them to the trash.
#pragma once
#include "host/host.h"

// Hands a bare name on with the way it goes and its inode number (0 when not known), which orders
// the names of a batch, starting the workers at the first name of a sweep;
// false when there are none (one processor), and the caller disposes of the name itself.
bool HandToErasers(const char* name, DisposalWay way, unsigned long long inode);

// Returns when every name handed on is done and the workers have ended: how many of those names
// are still in place (one that somebody else removed first is not).
unsigned int FinishErasers();
