#include "InterruptSignals.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void recordSignal(int signal)
{
    caughtSignal = signal;
}
} // namespace

void InterruptSignals::install()
{
    struct sigaction action = {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Past a file-size limit the write then fails and is reported like a full disk, with the
    // temporary file removed, instead of the signal killing the program mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    // Likewise a reader that closes standard output early: the write fails with EPIPE and the
    // render reports it, instead of the signal ending the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
}

int InterruptSignals::caught()
{
    return caughtSignal;
}
