// Running part of a test as another user, who has none of root's privileges and owns none of the
// test's files.
#pragma once
#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

// The kernel's overflow id: a user without privileges on every system.
constexpr uid_t kNobody = 65534;

// Makes the calling process nobody, without supplementary groups; false where it may not change
// its ids.
inline bool BecomeNobody()
{
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}
