/*
 * Ends the program, prints through the current backend and installs handlers for the signals that
 * would end it.
 */
#include "platform/program.h"

#include <csignal>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/files/textfile.h"

void EndProgram(int code) {
    // Done first, since nothing after the backend's End is reached.
    CloseAllTextFiles();
    CurrentBackend().End(code);
    std::abort(); // a backend's End never comes back
}

void ConsoleWrite(std::string_view text) {
    CurrentBackend().Write(text.data(), text.size());
}

std::string NumberToText(long value) {
    return std::to_string(value);
}

void CatchEndingSignals(void (*onSignal)(int)) {
    static const int Ending[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                 SIGALRM,   SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
                                 SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT};
    for (int signal : Ending) {
        struct sigaction was {};
        // The null new action only asks for the present one, so an ignored signal is passed over
        // without being changed.
        if (sigaction(signal, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;
        struct sigaction now {};
        now.sa_handler = onSignal;
        sigfillset(&now.sa_mask); // one handler at a time
        sigaction(signal, &now, nullptr);
    }
}

void EndAsSignalled(int signal) {
    // Delivered once the handler returns, the signal blocked until then.
    struct sigaction plain {};
    // The default action has to be back before raise, or the signal would run the caught handler
    // again.
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
}
