// The fake host's undo: a run noted or none, its files with what restoring each does, and the
// calls the core made.
#pragma once
#include <string>
#include <vector>

#include "host/host.h"

namespace fake {

struct NotedFile {
    std::string name;
    Restoring outcome;   // what RestoreFile answers, judged or done
};

struct Undo {
    bool noted = false;                 // whether a run is noted for the folder
    std::vector<NotedFile> files;
    size_t next = 0;
    std::vector<std::string> calls;     // "StartUndo", "Judge NAME", "Restore NAME", "FinishUndo"
    unsigned long notedMoves = 0;       // what NotedMoves gives
};
extern Undo U;

}  // namespace fake
