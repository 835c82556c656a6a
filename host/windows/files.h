// What the Windows host's files module offers the rest of the host.
#pragma once

// Takes the current directory as the run's directory, which every later search and disposal
// acts on, by its path with the "\\?\" prefix (so that the path and a name may pass the old
// limit of 260 units). Called once at start-up, before anything else.
void HoldRunDirectory();
