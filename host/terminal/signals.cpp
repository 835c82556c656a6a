// The signals of a run on a terminal: each that ends or stops the program puts the terminal back
// first, and output that nobody reads ends nothing.
#include <signal.h>

#include "host/terminal/layer.h"

namespace {

// The signal's own default action, taken from inside its handler.
void TakeDefaultAction(int sig)
{
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

// Ends by the signal's own default action, so that the exit status shows it. What is buffered
// goes out first: it may report entries already deleted.
void OnFatalSignal(int sig)
{
    TerminalSendBuffered();
    TerminalRestoreModes();
    TakeDefaultAction(sig);
}

// Stops with the terminal as it was. The stop is taken inside raise(), or refused at once where
// nothing controls the job (its process group is orphaned); either way the run then goes on in
// its own modes.
void OnStop(int)
{
    TerminalRestoreModes();
    TakeDefaultAction(SIGTSTP);
    signal(SIGTSTP, OnStop);
    TerminalKeysMode();
}

// A signal ignored when the program started stays ignored (nohup, background jobs without job
// control): the caller wants the run to go on through it.
void Catch(int sig, void (*handler)(int))
{
    if (signal(sig, handler) == SIG_IGN)
        signal(sig, SIG_IGN);
}

// Every signal whose default action ends the program, but KILL, which cannot be caught, and
// PIPE, which is ignored.
void CatchSignals()
{
    const int fatal[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGSEGV, SIGABRT, SIGBUS,
                         SIGFPE,  SIGILL,  SIGXCPU, SIGXFSZ,   SIGUSR1, SIGUSR2, SIGALRM,
                         SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGIO,  SIGPWR,  SIGSTKFLT};
    for (int sig : fatal)
        Catch(sig, OnFatalSignal);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        Catch(sig, OnFatalSignal);
    Catch(SIGTSTP, OnStop);
}

}  // namespace

void TerminalTakeSignals()
{
    signal(SIGPIPE, SIG_IGN);
    if (Streams.keysFromTerminal || Streams.styled)
        CatchSignals();
}
