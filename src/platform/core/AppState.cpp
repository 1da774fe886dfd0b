/*
 * Keeps the suspended flag, tells listeners when it changes, and holds one optional quit handler.
 * Both live in function-local statics built on first use, so code running during static
 * initialisation can register as well.
 */
#include "platform/core/AppState.h"

#include <map>

namespace th {
namespace {

struct Listeners {
    std::map<int, std::function<void(bool)>> byId;  // ids grow: map order is the order added
    int next = 1;
    bool suspended = false;
};

Listeners& listeners() {
    static Listeners l;
    return l;
}

}  // namespace

int addAppStateListener(std::function<void(bool suspended)> listener) {
    Listeners& l = listeners();
    int id = l.next++;
    l.byId.emplace(id, std::move(listener));
    return id;
}

void removeAppStateListener(int id) { listeners().byId.erase(id); }

void notifyAppSuspended(bool suspended) {
    Listeners& l = listeners();
    if (l.suspended == suspended) return;
    l.suspended = suspended;
    // A copy: a listener may add or remove listeners.
    auto copy = l.byId;
    // A listener removed during this round is still called from the copy; one added waits for the
    // next change.
    for (auto& [id, f] : copy) {
        if (f) f(suspended);
    }
}

bool appSuspended() { return listeners().suspended; }

namespace {
std::function<void()>& quitHandler() {
    static std::function<void()> h;
    return h;
}
}  // namespace

void setQuitHandler(std::function<void()> handler) { quitHandler() = std::move(handler); }

bool appCanQuit() { return !quitHandler(); }

bool handleQuitRequest() {
    // False tells the caller that no handler took the request.
    if (!quitHandler()) return false;
    quitHandler()();
    return true;
}

}  // namespace th
