// The erasers' turns: counts of the workers in each and whose turn it is, under the erasers' lock.
#include "host/linux/turns.h"

void JoinLookUpTurn(Turns& turns, pthread_mutex_t& lock)
{
    while (turns.disposalTurn)
        pthread_cond_wait(&turns.change, &lock);
    ++turns.lookingUp;
}

void AwaitDisposalTurn(Turns& turns, pthread_mutex_t& lock)
{
    --turns.lookingUp;
    ++turns.disposing;
    if (turns.lookingUp == 0) {
        turns.disposalTurn = true;
        pthread_cond_broadcast(&turns.change);
    }
    while (!turns.disposalTurn)
        pthread_cond_wait(&turns.change, &lock);
}

void EndDisposalTurn(Turns& turns)
{
    if (--turns.disposing == 0) {
        turns.disposalTurn = false;
        pthread_cond_broadcast(&turns.change);
    }
}
