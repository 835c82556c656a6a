// What the Linux host's files module offers the rest of the host.
#pragma once

// Drops the mode kept from the entry the search delivered last, so that the next erase looks at
// the entry afresh.
void ForgetDeliveredEntry();
