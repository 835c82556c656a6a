// Bridge until the Linux, DOS and OS/2 hosts dispose of files themselves: the erase operations
// they still offer, which erase_adapter.cpp turns into the disposal operation of host.h.
#pragma once
#include "text/text.h"

// Deletes a file of the run's directory, never a directory or a read-only entry; 0 on success.
unsigned int EraseFile(const Text& name);
// Erasing whose outcome nobody waits for; FinishErasing returns when every erase queued so far is
// done.
void QueueErase(const Text& name);
void FinishErasing();
