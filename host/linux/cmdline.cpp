// The Linux host's parameters: main's arguments, as the shell split them.
#include <string.h>

#include "host/host.h"
#include "host/linux/cmdline.h"

namespace {
int argCount;
char** argValues;
}  // namespace

void ReadArgs(int argc, char** argv)
{
    argCount = argc;
    argValues = argv;
}

unsigned int ArgCount()
{
    return static_cast<unsigned int>(argCount - 1);
}

Text ArgText(unsigned int i)
{
    return i >= 1 && i < static_cast<unsigned int>(argCount) ? MakeText(argValues[i]) : MakeText("");
}

unsigned int ArgLength(unsigned int i)
{
    return i >= 1 && i < static_cast<unsigned int>(argCount) ? static_cast<unsigned int>(strlen(argValues[i])) : 0;
}
