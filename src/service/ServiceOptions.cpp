/*
 * Turns the argument list of the service into one ServiceOptions value, or into a single error
 * message. The parser walks the arguments once from left to right, taking bare flags first and
 * then options that consume the argument after them. Numbers pass through a range check and the
 * listen address through its own splitter, so a value is stored only once it has been accepted.
 * The first bad argument ends the walk, and the partly filled result is dropped. The help text is
 * built separately and has to be kept in step with the parser by hand.
 */
#include "service/ServiceOptions.h"

#include <cstdlib>

namespace th::service {
namespace {

// Both bounds are inclusive. readCount has already refused signs, spaces, empty text and anything
// above 2147483647, so the narrowing to int cannot lose digits.
std::optional<int> readInt(const std::string& text, int lo, int hi) {
    auto v = readCount(text);
    if (!v || *v < lo || *v > hi) return std::nullopt;
    return static_cast<int>(*v);
}

/// "HOST:PORT" or "[V6]:PORT" into host and port.
bool readListen(const std::string& text, ServiceConfig& c) {
    // The last colon is the separator because an IPv6 host has colons of its own: "[::1]:8770"
    // splits into "[::1]" and "8770".
    auto colon = text.rfind(':');
    // Refusing a colon at position 0 also guarantees a non-empty host, which front() and back()
    // below rely on.
    if (colon == std::string::npos || colon == 0) return false;
    std::string host = text.substr(0, colon);
    // With nothing after the colon, as in "localhost:", readCount gets empty text and the address
    // is refused. Port 0 is let through as the request for any free port.
    auto port = readInt(text.substr(colon + 1), 0, 65535);
    if (!port) return false;
    if (host.front() == '[' && host.back() != ']') return false;
    // The config is written only after every check has passed, so a refused address leaves it as
    // it was. Brackets around an IPv6 host are kept in the stored text.
    c.host = host;
    c.port = *port;
    return true;
}

}  // namespace

std::string serviceUsage() {
    // The defaults quoted here are plain text, not taken from the option structs, so a changed
    // default or a new option needs an edit here too.
    return "Usage: tarnhold-service [options]\n"
           "The game service: user names, hints, finished games and the world board.\n"
           "\n"
           "  --listen HOST:PORT     address to serve (default 127.0.0.1:8770; port 0 = any free\n"
           "                         port). Plain http only on loopback; elsewhere give TLS files\n"
           "  --tls-cert FILE        PEM certificate (chain) for HTTPS\n"
           "  --tls-key FILE         PEM private key for HTTPS\n"
           "  --db URL               postgresql://user@host/db (or postgres://...), sqlite:FILE or\n"
           "                         FILE (default: $XDG_DATA_HOME/tarnhold/service.sqlite3)\n"
           "  --db-read URL          PostgreSQL read replica for the board (default: the primary)\n"
           "  --db-connections N     PostgreSQL connections per instance (default 16)\n"
           "  --sqlite-sync MODE     normal (default: a commit survives any crash of the service)\n"
           "                         or full (it survives power loss too, at a lower post rate)\n"
           "  --hints FILE           hints file {\"hints\": [...]} (default: the game's data)\n"
           "  --cookie VALUE         the Cookie every request must carry (default: the value the\n"
           "                         game sends; \"\" = no check). TARNHOLD_SERVICE_COOKIE works too\n"
           "  --device-limit N       posts per minute per device (default 20; 0 = off)\n"
           "  --address-limit N      posts per minute per client address (default 300; 0 = off)\n"
           "  --trusted-proxy ADDR   a load balancer whose X-Forwarded-For names the client\n"
           "                         (repeatable)\n"
           "  --allow-origin ORIGIN  a web page (https://host[:port]) whose copy of the game may\n"
           "                         call (repeatable; loopback pages are allowed when listening\n"
           "                         on loopback)\n"
           "  --max-body BYTES       largest request body (default 524288: a game's record takes tens\n"
           "                         of KB)\n"
           "  --verified-only        boards show only games a verifier (tarnhold-verify) replayed;\n"
           "                         by default games posted without a record show too, marked\n"
           "                         unverified (a recorded game shows only once verified)\n"
           "  --timeout SECONDS      a whole request must arrive within this, its reply leave within\n"
           "                         as long; idle kept-alive connections are closed after it (5)\n"
           "  --threads N            database calls at once (default 32; idle connections take none)\n"
           "  --site DIR             also serve the web site in DIR (GET and HEAD of every path\n"
           "                         outside /service and /health), on the same origin\n"
           "  --default-name NAME    the board's name for players without one; nobody may register\n"
           "                         it (default Pellam)\n"
           "  --quiet                no log line per request\n"
           "  --help                 this text\n"
           "\n"
           "SIGTERM or SIGINT stops it: requests in flight are answered and stored first.\n";
}

// When a single-valued option is repeated the last one wins, while --trusted-proxy and
// --allow-origin add to their lists. `error` may be null, and it is written only on failure.
std::optional<ServiceOptions> parseServiceOptions(const std::vector<std::string>& args, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ServiceOptions> {
        if (error) *error = why;
        return std::nullopt;
    };
    ServiceOptions o;
    // Read before the arguments, so that a --cookie on the command line replaces the value from
    // the environment.
    if (const char* cookie = std::getenv("TARNHOLD_SERVICE_COOKIE")) o.config.cookie = cookie;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad argument later in the list still makes the
            // whole call fail.
            o.help = true;
            continue;
        }
        if (a == "--quiet") {
            o.quiet = true;
            continue;
        }
        if (a == "--verified-only") {
            o.config.verifiedOnly = true;
            continue;
        }
        // The bare flags are handled above because they may stand last. Here a last "--db" is told
        // that it needs a value, while a last "db" is an unknown argument.
        if (i + 1 >= args.size()) return fail(a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument " + a);
        // The next argument is taken whatever it looks like, even with leading dashes, and the
        // loop then skips it.
        const std::string& v = args[++i];
        // On a bad number this has already set the message through fail, whose return value is
        // dropped, so callers just return nullopt.
        auto number = [&](int lo, int hi) -> std::optional<int> {
            auto n = readInt(v, lo, hi);
            if (!n) fail(a + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
            return n;
        };
        if (a == "--listen") {
            if (!readListen(v, o.config)) return fail("--listen needs HOST:PORT, not \"" + v + "\"");
        } else if (a == "--tls-cert") {
            o.config.tlsCert = v;
        } else if (a == "--tls-key") {
            o.config.tlsKey = v;
        } else if (a == "--db") {
            o.storage.url = v;
        } else if (a == "--db-read") {
            o.storage.readUrl = v;
        } else if (a == "--db-connections") {
            auto n = number(1, 1000);
            if (!n) return std::nullopt;
            o.storage.connections = *n;
        } else if (a == "--sqlite-sync") {
            if (v != "full" && v != "normal") return fail("--sqlite-sync is full or normal");
            o.storage.sqliteFullSync = v == "full";
        } else if (a == "--hints") {
            o.hintsFile = v;
        } else if (a == "--cookie") {
            o.config.cookie = v;
        } else if (a == "--device-limit" || a == "--address-limit") {
            auto n = number(0, 1000000);
            if (!n) return std::nullopt;
            (a == "--device-limit" ? o.config.devicePostsPerMinute : o.config.addressPostsPerMinute) = *n;
        } else if (a == "--trusted-proxy") {
            o.config.trustedProxies.push_back(v);
        } else if (a == "--allow-origin") {
            if (!isWebOrigin(v)) return fail("--allow-origin needs http(s)://HOST[:PORT], not \"" + v + "\"");
            o.config.allowedOrigins.push_back(v);
        } else if (a == "--max-body") {
            auto n = number(64, 1 << 20);
            if (!n) return std::nullopt;
            o.config.maxBodyBytes = static_cast<std::size_t>(*n);
        } else if (a == "--timeout") {
            auto n = number(1, 600);
            if (!n) return std::nullopt;
            o.config.timeoutSeconds = *n;
            // 800 ms for each second is four fifths of the request's time: --timeout 5 gives 4000
            // ms. The largest value, 600, gives 480000, well within an int.
            o.storage.timeoutMillis = *n * 800;  // a database call gives up within the request's time
        } else if (a == "--site") {
            o.config.siteDir = v;
        } else if (a == "--default-name") {
            auto name = normaliseUsername(v, nullptr);
            // normaliseUsername trims and folds spaces, so comparing its result with the input
            // refuses a name it would have changed, such as one with two spaces in a row.
            if (!name || name->name != v) return fail("--default-name needs a valid user name, not \"" + v + "\"");
            o.config.defaultName = v;
        } else if (a == "--threads") {
            auto n = number(1, 1024);
            if (!n) return std::nullopt;
            o.config.threads = *n;
        } else {
            return fail("unknown option " + a + " (see --help)");
        }
    }
    // A --help result comes back as a success like any other, so the caller has to look at `help`
    // itself.
    return o;
}

}  // namespace th::service
