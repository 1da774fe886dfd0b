// tarnhold-service: the game service. Options are described by --help.
#include <pthread.h>
#include <signal.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/GameService.h"
#include "service/ServiceOptions.h"

namespace {

// Starts the game service and keeps it running until it is told to stop. Options, hints and
// storage are loaded in that order, the socket is bound, and run() then occupies the main thread
// while a second thread waits for a stop signal and calls stop(). Bad options exit with 2, a later
// start-up failure with 1. The mutex keeps lines whole when the main thread, the waiter and the
// request logger write to stderr.
std::mutex logMutex;

void logLine(const std::string& line) {
    std::lock_guard lock(logMutex);
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace th::service;
    std::string error;
    auto options = parseServiceOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "tarnhold-service: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(serviceUsage().c_str(), stdout);
        return 0;
    }

    // Every thread started from here on leaves SIGTERM and SIGINT to the
    // one that waits for them below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a connection the peer has closed then fails with EPIPE instead of killing the
    // process.
    signal(SIGPIPE, SIG_IGN);

    std::string hintsFile = options->hintsFile.empty() ? defaultHintsPath() : options->hintsFile;
    auto hints = loadHints(hintsFile, &error);
    if (!hints) {
        std::fprintf(stderr, "tarnhold-service: %s\n", error.c_str());
        return 1;
    }
    auto storage = openStorage(options->storage, &error);
    if (!storage) {
        std::fprintf(stderr, "tarnhold-service: %s\n", error.c_str());
        return 1;
    }
    // With quiet set, an empty logger is passed; the start and stop lines below still appear,
    // since they call logLine directly.
    GameService service(options->config, *storage, std::move(*hints), options->quiet ? RequestLogger() : logLine);
    if (!service.bind(&error)) {
        std::fprintf(stderr, "tarnhold-service: %s\n", error.c_str());
        return 1;
    }
    const auto& c = options->config;
    bool tls = !c.tlsCert.empty();
    // An IPv6 host such as ::1 becomes [::1], so its colons can't be confused with the one before
    // the port.
    std::string host = c.host.find(':') != std::string::npos && c.host.front() != '[' ? "[" + c.host + "]" : c.host;
    logLine("tarnhold-service: listening on " + std::string(tls ? "https://" : "http://") + host + ":" +
            std::to_string(service.port()) + "/service (schema version " + std::to_string(storage->schemaVersion()) +
            ")");
    if (!c.siteDir.empty()) {
        logLine("tarnhold-service: serving the site in " + c.siteDir + " at " + (tls ? "https://" : "http://") + host +
                ":" + std::to_string(service.port()) + "/");
    }

    std::atomic<bool> signalled{false};
    std::thread waiter([&service, &signalled, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // Set before stop(), so that once run() returns because of it, main sees the flag and
        // sends no second signal.
        signalled = true;
        logLine(std::string("tarnhold-service: ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                ", finishing the requests in flight");
        service.stop();
    });
    service.run();
    // run() returned on its own (the socket failed): let the waiter go too.
    if (!signalled) kill(getpid(), SIGTERM);
    waiter.join();
    storage.reset();  // the writer commits what it has queued before it closes
    logLine("tarnhold-service: stopped");
    return 0;
}
