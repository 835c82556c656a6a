// The undo run: what the newest run to the trash in this folder moved, brought back.
#pragma once

// Brings back, lists (/L) or asks about (/P) each file of that run and reports it, counting in
// Driver.FilesStayed those that are not back; warns and ends the run when there is none.
void Undo();
