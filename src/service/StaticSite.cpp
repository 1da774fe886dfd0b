/*
 * Answers GET and HEAD requests with files from below one root directory. A request path is
 * unescaped and resolved to a real file, swapped for a precompressed sibling where the client
 * takes one, loaded, and sent with caching headers or answered with 304. Loaded contents stay in a
 * map within a byte budget, and that map and its byte count are shared between calls under one
 * mutex. With mayRead false no file content is read: a nullopt response means the content was not
 * in memory, and the same request needs mayRead true to get its answer.
 */
#include "service/StaticSite.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

namespace th::service {
namespace {

namespace fs = std::filesystem;

// The message goes into the JSON text as it stands, so it must hold no quotes, backslashes or
// control characters. Headers set on the response earlier are dropped.
void refuse(HttpResponse& res, int status, const std::string& message) {
    res = {};
    res.status = status;
    res.setContent(R"({"data":null,"message":")" + message + R"(","success":false})", "application/json");
    res.logMessage = message;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// The URL path with its %XX escapes undone; nullopt for a bad escape or a
/// NUL byte.
std::optional<std::string> unescape(std::string_view path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%') {
            // Both digits must lie inside the path: "%41" has size 3 and passes at i = 0 (2 < 3),
            // while "%4" has size 2 and is refused.
            if (i + 2 >= path.size()) return std::nullopt;
            int hi = hexDigit(path[i + 1]), lo = hexDigit(path[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // Decoding comes before resolve splits the path, so "%2e%2e" meets the same dot check
            // as ".." and "%2F" separates segments like a plain slash. It happens once: "%252e"
            // becomes the literal text "%2e".
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

std::string sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // The first 16 bytes of the digest are kept, which gives a tag of 32 hex digits.
    for (unsigned int i = 0; i < 16 && i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

/// Whether If-None-Match `header` names `etag` (or is `*`); weak tags
/// compare by their value, as the header's comparison is the weak one.
bool noneMatchHolds(std::string_view header, std::string_view etag) {
    while (!header.empty()) {
        auto comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (item.substr(0, 2) == "W/") item.remove_prefix(2);
        if (item == "*" || item == etag) return true;
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    }
    return false;
}

}  // namespace

// The root is made canonical because resolve compares it, component by component, with canonical
// file paths. If that fails, for instance because the directory does not exist, the path is kept
// as given.
StaticSite::StaticSite(std::filesystem::path root, std::size_t memoryBudget, std::size_t largestCached)
    : memoryBudget_(memoryBudget), largestCached_(largestCached) {
    std::error_code ec;
    root_ = fs::canonical(root, ec);
    if (ec) root_ = std::move(root);
}

// The match is case-sensitive and uses the text after the last dot. A name without a dot, or with
// an unlisted extension, is sent as plain bytes.
std::string StaticSite::contentType(std::string_view fileName) {
    auto dot = fileName.rfind('.');
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
    static const std::pair<std::string_view, const char*> types[] = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"wasm", "application/wasm"},
        {"data", "application/octet-stream"},
        {"json", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"png", "image/png"},
        {"webp", "image/webp"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"ogg", "audio/ogg"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"txt", "text/plain; charset=utf-8"},
    };
    for (const auto& [e, type] : types) {
        if (ext == e) return type;
    }
    return "application/octet-stream";
}

// Looks for lower-case hex of 8 to 20 characters between the last two dots. In "app.0123abcd.js"
// the dots are at 3 and 12, so the hash is the 8 characters from 4 on; "app.min.js" fails on
// length. Plain digits count too, so a name of this shape must not be reused for other content:
// serve lets clients keep it for a year without asking.
bool StaticSite::isContentHashed(std::string_view fileName) {
    auto last = fileName.rfind('.');
    if (last == std::string_view::npos || last == 0 || last + 1 == fileName.size()) return false;
    auto before = fileName.rfind('.', last - 1);
    if (before == std::string_view::npos || before == 0) return false;
    std::string_view hash = fileName.substr(before + 1, last - before - 1);
    if (hash.size() < 8 || hash.size() > 20) return false;
    for (char c : hash) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// A coding named in the header beats "*" in whatever order they come: with "gzip;q=0, *" gzip is
// refused and br accepted. An empty header accepts nothing. The coding must be passed in lower
// case, since the header's side alone is lowered.
bool StaticSite::accepts(std::string_view header, std::string_view coding) {
    std::optional<bool> named, any;
    while (!header.empty()) {
        auto comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        auto semi = item.find(';');
        std::string_view name = item.substr(0, semi);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        bool positive = true;
        if (semi != std::string_view::npos) {
            std::string_view params = item.substr(semi + 1);
            auto q = params.find("q=");
            if (q != std::string_view::npos) {
                std::string_view value = params.substr(q + 2);
                // q=0, q=0.0, q=0.000 refuse; anything with a non-zero digit takes.
                positive = false;
                for (char c : value) {
                    if (c >= '1' && c <= '9') positive = true;
                    else if (c != '0' && c != '.') break;
                }
            }
        }
        if (name.size() == coding.size() && std::equal(name.begin(), name.end(), coding.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            named = positive;
        } else if (name == "*") {
            any = positive;
        }
    }
    if (named) return *named;
    return any.value_or(false);
}

std::optional<std::filesystem::path> StaticSite::resolve(std::string_view urlPath) const {
    auto path = unescape(urlPath);
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    fs::path file = root_;
    std::string_view rest = *path;
    while (!rest.empty()) {
        // The rest starts with a slash on each round: the check above ensures it for the first,
        // and the substr below keeps the slash for the next. Empty segments are skipped, so "//a"
        // resolves like "/a".
        rest.remove_prefix(1);  // the '/'
        auto slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (segment.empty()) continue;
        // No "..", no dotfiles or dot-folders, no backslashes a Windows
        // client may mean as separators.
        if (segment.front() == '.' || segment.find('\\') != std::string_view::npos) return std::nullopt;
        file /= std::string(segment);
    }
    std::error_code ec;
    if (fs::is_directory(file, ec)) file /= "index.html";
    // Symbolic links may point anywhere: the file's real place must be inside the root.
    fs::path real = fs::canonical(file, ec);
    if (ec || !fs::is_regular_file(real, ec)) return std::nullopt;
    // Comparing whole components rather than characters keeps a root of /srv/www from matching
    // /srv/www2/a.
    auto mismatch = std::mismatch(root_.begin(), root_.end(), real.begin(), real.end());
    if (mismatch.first != root_.end()) return std::nullopt;
    return real;
}

std::optional<StaticSite::Entry> StaticSite::load(const std::filesystem::path& file, bool mayRead) {
    struct stat st {};
    // The stat comes before the read on purpose. A file modified afterwards is kept under its
    // older time, so the next call sees a different mtime and reads it again.
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    const std::int64_t mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(file.string());
        if (it != entries_.end() && it->second.size == size && it->second.mtime == mtime && it->second.content) {
            return it->second;
        }
    }
    if (!mayRead) return std::nullopt;
    auto data = readFile(file);
    if (!data) return std::nullopt;
    Entry e;
    e.size = size;
    e.mtime = mtime;
    e.etag = "\"" + sha256Hex(*data) + "\"";
    e.content = std::make_shared<const std::string>(std::move(*data));
    if (e.content->size() != size) return e;  // changed while read: send it, keep nothing
    std::lock_guard lock(mutex_);
    auto& slot = entries_[file.string()];
    // The old content's bytes come off before the budget test. With a budget of 100 and 90 in use,
    // replacing 30 bytes by 35 gives 60 + 35 = 95, which fits. This also keeps the count right
    // when two threads load the same file at once. Other entries are not evicted to make room; a
    // file that does not fit is read again on each request.
    if (slot.content) cachedBytes_ -= slot.content->size();
    slot = {};
    if (e.content->size() <= largestCached_ && cachedBytes_ + e.content->size() <= memoryBudget_) {
        slot = e;
        cachedBytes_ += e.content->size();
    } else {
        entries_.erase(file.string());
    }
    return e;
}

std::optional<HttpResponse> StaticSite::serve(const HttpRequest& request, bool mayRead) {
    HttpResponse res;
    if (request.method != "GET" && request.method != "HEAD") {
        refuse(res, 405, "Use GET.");
        return res;
    }
    auto file = resolve(request.path);
    if (!file) {
        refuse(res, 404, "Not found.");
        return res;
    }
    // The precompressed sibling the client takes, brotli first.
    fs::path chosen = *file;
    std::string coding;
    const std::string accept = request.header("Accept-Encoding");
    // The order of this list decides, not the client's q values: any non-zero q for br wins if
    // that sibling exists. The coding's name and the file suffix differ for gzip, which is stored
    // as ".gz".
    for (const char* c : {"br", "gzip"}) {
        if (!accepts(accept, c)) continue;
        fs::path sibling = *file;
        sibling += std::string(".") + (c == std::string_view("br") ? "br" : "gz");
        std::error_code ec;
        if (fs::is_regular_file(sibling, ec)) {
            chosen = sibling;
            coding = c;
            break;
        }
    }
    auto entry = load(chosen, mayRead);
    if (!entry) {
        if (!mayRead) return std::nullopt;
        refuse(res, 404, "Not found.");
        return res;
    }
    // Type and hash check use the uncompressed file's name; from "app.js.br" the type would come
    // out as plain bytes.
    const std::string name = file->filename().string();
    res.setHeader("Content-Type", contentType(name));
    if (!coding.empty()) res.setHeader("Content-Encoding", coding);
    // Sent for uncompressed answers as well, so that a shared cache does not hand one client's
    // encoding to a client that cannot read it.
    res.setHeader("Vary", "Accept-Encoding");
    res.setHeader("Cache-Control", isContentHashed(name) ? "public, max-age=31536000, immutable" : "no-cache");
    res.setHeader("ETag", entry->etag);
    // The tag is made from the bytes of the chosen variant, so the brotli and plain forms of a
    // file are revalidated separately. The headers are set before this point so that a 304 carries
    // them too.
    if (request.hasHeader("If-None-Match") && noneMatchHolds(request.header("If-None-Match"), entry->etag)) {
        res.status = 304;
        return res;
    }
    res.status = 200;
    // The body shares ownership of the cached string, so it stays valid if the entry is replaced
    // or erased while the response is still being sent.
    res.sharedBody = entry->content;
    res.headOnly = request.method == "HEAD";
    return res;
}

}  // namespace th::service
