// The turns of erasers whose calls wait: every worker in a turn looks its names up, then every one
// disposes of them. An unlink holds its directory's lock for the whole call, and a look-up there
// waits for that lock, so look-ups run side by side only while no unlink runs; the disposals that
// follow find each name known.
#pragma once
#include <pthread.h>

struct Turns {
    pthread_cond_t change = PTHREAD_COND_INITIALIZER;
    unsigned int lookingUp = 0, disposing = 0;
    bool disposalTurn = false;
};

// Each is called, and returns, with the lock that guards the turns held; a worker that waits
// gives the lock up meanwhile.

// Waits for a look-up turn and joins it: look-ups start only in their turn.
void JoinLookUpTurn(Turns& turns, pthread_mutex_t& lock);
// Ends the worker's look-ups and waits for the disposal turn, which begins when the last look-up
// of the turn has ended.
void AwaitDisposalTurn(Turns& turns, pthread_mutex_t& lock);
// Ends the worker's part in the disposal turn; the last to end gives the turn to the look-ups.
void EndDisposalTurn(Turns& turns);
