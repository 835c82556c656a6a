// The Linux host's one reading of the system's errors as what became of a file: for deletion, for
// the move to the trash and for a listing of either.
#include <errno.h>

#include "host/linux/files.h"

Outcome OutcomeOf(int error)
{
    switch (error) {
    case ENOENT:
        return kAlreadyGone;
    case EACCES:
    case EPERM:
        return kStayedDenied;
    case EROFS:
        return kStayedReadOnlyFs;
    case EBUSY:
    case ETXTBSY:
        return kStayedInUse;
    case ENOSPC:
    case EDQUOT:
        return kStayedNoRoom;
    case EXDEV:
        return kStayedTrashElsewhere;
    case ENOTDIR:
    case ELOOP:
        return kStayedTrashNotFolder;
    case EMFILE:
    case ENFILE:
        return kStayedTooManyFiles;
    case EFBIG:
        return kStayedTooLarge;
    default:
        return kStayed;
    }
}
