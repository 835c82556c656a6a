// The signals of a run: each that ends or stops the program sends what is buffered and puts the
// terminal back first, those that ask it to end wait while an entry is acted on, or until the main
// thread has put away what other threads hold, and output that nobody reads or that a file cannot
// take ends nothing.
#include "host/terminal/signals.h"

#include <signal.h>

#include "host/terminal/layer.h"

namespace {

// Whether a signal that asks the program to end waits, and the one that came meanwhile (0: none);
// whether the program is ending by a signal.
volatile sig_atomic_t holding = 0;
volatile sig_atomic_t heldSignal = 0;
volatile sig_atomic_t ending = 0;

// What a request to end does first while the run disposes of files: stop, from the handler, tells
// other threads to take no more work; finish, on the main thread, puts away what they did.
void (*volatile stopFirst)() = nullptr;
void (*volatile finishFirst)() = nullptr;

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
    ending = 1;
    TerminalSendBuffered();
    TerminalRestoreModes();
    TakeDefaultAction(sig);
}

// Ends on a request, on the main thread once what other threads did is put away.
void EndOnRequest(int sig)
{
    if (void (*finish)() = finishFirst) {
        finishFirst = nullptr;
        finish();
    }
    OnFatalSignal(sig);
}

// A request to end, which may come between a deletion and its report: then it waits for the
// report's line end (TerminalLineDone). While files are disposed of, it always waits for the main
// thread, which may be amid what it is to put away; other threads stop at once.
void OnEndRequest(int sig)
{
    if (void (*stop)() = stopFirst)
        stop();
    if (holding || stopFirst != nullptr) {
        heldSignal = sig;
        return;
    }
    EndOnRequest(sig);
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
// PIPE and XFSZ, which are ignored. Faults end it at once: the code that caused them cannot go on.
void CatchSignals()
{
    const int faults[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
    const int requests[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGXCPU, SIGUSR1,  SIGUSR2,
                            SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
    for (int sig : faults)
        Catch(sig, OnFatalSignal);
    for (int sig : requests)
        Catch(sig, OnEndRequest);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        Catch(sig, OnEndRequest);
    Catch(SIGTSTP, OnStop);
}

}  // namespace

void TerminalTakeSignals()
{
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    CatchSignals();
}

void TerminalHoldSignals()
{
    holding = 1;
}

void TerminalLineDone()
{
    if (heldSignal != 0)
        EndOnRequest(heldSignal);
}

bool TerminalLetSignals()
{
    bool held = holding != 0;
    holding = 0;
    TerminalLineDone();
    return held;
}

void TerminalFinishFirst(void (*stop)(), void (*finish)())
{
    stopFirst = stop;
    finishFirst = finish;
}

bool TerminalEnding()
{
    return ending != 0 || heldSignal != 0;
}
