// The static site beside the service: which paths name a file, which file
// (and encoding) is sent, and the caching headers, on a small folder.
#include "service/StaticSite.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"

namespace th::service {
namespace {

using th::test::TempDir;

// Makes the parent folders first, since opening a stream does not create them. The temporary
// stream closes at the end of its statement, so the bytes are on file before the next line runs.
// An existing file is truncated, which the ETag test uses to replace index.html.
void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Path and target get the same string exactly as written, so an escape such as %61 or %2e reaches
// the site undecoded and the site itself has to deal with it.
HttpRequest get(const std::string& path, std::vector<std::pair<std::string, std::string>> headers = {}) {
    HttpRequest r;
    r.method = "GET";
    r.target = r.path = path;
    r.headers = std::move(headers);
    return r;
}

/// The reply, reading the disk where it must (as a worker would).
HttpResponse serve(StaticSite& site, const HttpRequest& r) {
    // The first call may not touch the disk; an empty result means the answer needs a read. The
    // second call may read, and the dereference below relies on it giving a reply, even if that is
    // a 404 or 405.
    auto reply = site.serve(r, false);
    if (!reply) reply = site.serve(r, true);
    return *reply;
}

// Compares names with exact case, so the tests also fix the spelling of the header names. An
// absent header gives "", which the cases below use to say that no such header is expected.
std::string header(const HttpResponse& r, const std::string& name) {
    for (const auto& [n, v] : r.headers) {
        if (n == name) return v;
    }
    return "";
}

// A reply carries its bytes either in sharedBody or in its own body; the shared one wins when it
// is set.
std::string body(const HttpResponse& r) { return r.sharedBody ? *r.sharedBody : r.body; }

class StaticSiteTest : public ::testing::Test {
protected:
    // Each variant has a text of its own, so the body alone tells which file was sent. Whatever
    // must not be sent contains "secret", so one search finds a leak from any of those files.
    void SetUp() override {
        write(root / "index.html", "<p>game</p>");
        write(root / "game.wasm", "wasm-bytes");
        write(root / "game.wasm.br", "br-bytes");
        write(root / "game.wasm.gz", "gz-bytes");
        write(root / "app.3f9a0c1d2e.js", "hashed");
        // app.js has a .gz but no .br beside it, for the case where the client takes br but only
        // gzip can be sent.
        write(root / "app.js.gz", "gz-only");
        write(root / "app.js", "plain");
        write(root / "levels" / "index.html", "<p>levels</p>");
        write(root / ".env", "secret");
        write(root / ".git" / "config", "secret");
        write(dir / "outside.txt", "secret");
        // One link leads out of the site folder and one stays within it: the first must give 404,
        // the second the text of app.js.
        std::filesystem::create_symlink(dir / "outside.txt", root / "escape.txt");
        std::filesystem::create_symlink(root / "app.js", root / "alias.js");
    }
    // The order of these three matters: root is built from dir, and site from root. The site is
    // constructed before SetUp writes anything, so it must cope with a folder that is filled
    // later.
    TempDir dir;
    std::filesystem::path root = dir / "site";
    StaticSite site{root};
};

// The first seven cases are different spellings of files inside the folder; a folder path gives
// its index.html with or without the closing slash. The rest climb out plainly, by escapes or by a
// backslash, name hidden entries, or carry a NUL, a broken escape or a missing name, and all of
// them end in the same 404.
TEST_F(StaticSiteTest, PathsOutsideTheFolderOrHiddenAreNotFound) {
    struct Case {
        const char* path;
        int status;
        const char* body;  // for 200
    } cases[] = {
        {"/", 200, "<p>game</p>"},
        {"/index.html", 200, "<p>game</p>"},
        {"/levels/", 200, "<p>levels</p>"},
        {"/levels", 200, "<p>levels</p>"},
        {"//app.js", 200, "plain"},
        {"/alias.js", 200, "plain"},  // a link that stays inside
        {"/%61pp.js", 200, "plain"},
        {"/../outside.txt", 404, ""},
        {"/levels/../../outside.txt", 404, ""},
        {"/%2e%2e/outside.txt", 404, ""},
        {"/..%2foutside.txt", 404, ""},
        {"/escape.txt", 404, ""},  // a link leading out
        {"/.env", 404, ""},
        {"/.git/config", 404, ""},
        {"/levels/%00", 404, ""},
        {"/bad%zzescape", 404, ""},
        {"/..\\outside.txt", 404, ""},
        {"/missing.js", 404, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpResponse r = serve(site, get(c.path));
        EXPECT_EQ(r.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(body(r), c.body);
        } else {
            // A refusal is a JSON reply, and its text must not contain anything of the file that
            // was asked for.
            EXPECT_EQ(header(r, "Content-Type"), "application/json");
            EXPECT_NE(body(r).find("\"success\":false"), std::string::npos) << body(r);
            EXPECT_EQ(body(r).find("secret"), std::string::npos);
        }
    }
    // The path exists and is served to GET above, so the 405 can only come from the method.
    HttpRequest put = get("/index.html");
    put.method = "PUT";
    EXPECT_EQ(serve(site, put).status, 405);
}

// When both copies are acceptable br wins, even if gzip is listed first. A weight of 0 refuses an
// encoding, and a named entry overrides the wildcard: "*, br;q=0" takes everything except br, so
// the .gz is sent. If nothing fits, the plain file goes out.
TEST_F(StaticSiteTest, PrecompressedSiblingsAreSentWhenTheClientTakesThem) {
    struct Case {
        const char* path;
        const char* acceptEncoding;  // nullptr = no header
        const char* body;
        const char* encoding;
    } cases[] = {
        {"/game.wasm", "gzip, deflate, br", "br-bytes", "br"},
        {"/game.wasm", "br;q=1.0, gzip;q=0.8", "br-bytes", "br"},
        {"/game.wasm", "gzip", "gz-bytes", "gzip"},
        {"/game.wasm", "br;q=0, gzip", "gz-bytes", "gzip"},
        {"/game.wasm", "*", "br-bytes", "br"},
        {"/game.wasm", "*, br;q=0", "gz-bytes", "gzip"},
        {"/game.wasm", "identity", "wasm-bytes", ""},
        {"/game.wasm", "gzip;q=0.000, br;q=0", "wasm-bytes", ""},
        {"/game.wasm", nullptr, "wasm-bytes", ""},
        {"/app.js", "br, gzip", "gz-only", "gzip"},  // no .br beside it
    };
    for (const Case& c : cases) {
        // The null check is needed because a null pointer must not be appended to a std::string.
        SCOPED_TRACE(std::string(c.path) + " / " + (c.acceptEncoding ? c.acceptEncoding : "none"));
        HttpRequest req = c.acceptEncoding ? get(c.path, {{"Accept-Encoding", c.acceptEncoding}}) : get(c.path);
        HttpResponse r = serve(site, req);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(body(r), c.body);
        EXPECT_EQ(header(r, "Content-Encoding"), c.encoding);
        EXPECT_EQ(header(r, "Content-Type"), StaticSite::contentType(c.path)) << "the type is the uncompressed file's";
        // Expected on the plain replies too: a shared cache must know that the answer depends on
        // Accept-Encoding, or it could hand a stored copy to a client that asked for another
        // encoding.
        EXPECT_EQ(header(r, "Vary"), "Accept-Encoding");
    }
}

TEST_F(StaticSiteTest, ContentTypesOfTheBuild) {
    struct Case {
        const char* name;
        const char* type;
    } cases[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"game.js", "text/javascript; charset=utf-8"},
        {"worker.mjs", "text/javascript; charset=utf-8"},
        {"game.wasm", "application/wasm"},
        {"game.data", "application/octet-stream"},
        {"service.json", "application/json"},
        {"manifest.webmanifest", "application/manifest+json"},
        {"icon.png", "image/png"},
        {"art.webp", "image/webp"},
        {"sea.ogg", "audio/ogg"},
        {"font.woff2", "font/woff2"},
        {"font.ttf", "font/ttf"},
        {"logo.svg", "image/svg+xml"},
        {"robots.txt", "text/plain; charset=utf-8"},
        {"no-extension", "application/octet-stream"},
    };
    // A name without an extension falls back to application/octet-stream, the same type that .data
    // gets.
    for (const Case& c : cases) EXPECT_EQ(StaticSite::contentType(c.name), c.type) << c.name;
}

TEST_F(StaticSiteTest, HashedNamesAreImmutableOthersRevalidateByETag) {
    struct Name {
        const char* name;
        bool hashed;
    } names[] = {
        {"app.3f9a0c1d2e.js", true},
        {"game.0123abcd.wasm", true},
        {"game.0123456789abcdef0123.data", true},
        {"game.0123abc.wasm", false},                // 7 digits
        {"game.0123456789abcdef01234.wasm", false},  // 21 digits
        {"game.0123ABCD.wasm", false},               // upper case
        {"game.0123abcg.wasm", false},
        {".0123abcd.js", false},
        {"0123abcd.js", false},
        {"index.html", false},
    };
    // The hash is a part between two dots of 8 to 20 lower-case hex digits, with a non-empty name
    // before it. "game.0123abcd.wasm" has 8 and passes; ".0123abcd.js" has nothing in front and
    // "0123abcd.js" has no name before the digits, so both fail.
    for (const Name& n : names) EXPECT_EQ(StaticSite::isContentHashed(n.name), n.hashed) << n.name;

    HttpResponse hashed = serve(site, get("/app.3f9a0c1d2e.js"));
    // 31536000 seconds are 365 days. That suits a name that changes with its content; index.html
    // keeps its name, so "no-cache" lets it be stored but makes the client ask again before each
    // use.
    EXPECT_EQ(header(hashed, "Cache-Control"), "public, max-age=31536000, immutable");

    HttpResponse first = serve(site, get("/index.html"));
    EXPECT_EQ(header(first, "Cache-Control"), "no-cache");
    const std::string etag = header(first, "ETag");
    // Two quotes and at least one character between them. A weak tag would begin with W/ instead
    // of the quote checked next.
    ASSERT_GE(etag.size(), 3u);
    EXPECT_EQ(etag.front(), '"') << "a strong tag";

    HttpResponse again = serve(site, get("/index.html", {{"If-None-Match", etag}}));
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(body(again), "");
    EXPECT_EQ(header(again, "ETag"), etag);
    // If-None-Match may hold a list, and one matching tag in it is enough for a 304.
    EXPECT_EQ(serve(site, get("/index.html", {{"If-None-Match", "\"other\", " + etag}})).status, 304);
    EXPECT_EQ(serve(site, get("/index.html", {{"If-None-Match", "\"other\""}})).status, 200);

    // The compressed copy is another representation with a tag of its own.
    HttpResponse br = serve(site, get("/game.wasm", {{"Accept-Encoding", "br"}}));
    HttpResponse plain = serve(site, get("/game.wasm"));
    EXPECT_NE(header(br, "ETag"), header(plain, "ETag"));

    // A new version of the file (other content, other size) gets a new tag.
    write(root / "index.html", "<p>game, version 2</p>");
    HttpResponse changed = serve(site, get("/index.html", {{"If-None-Match", etag}}));
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(body(changed), "<p>game, version 2</p>");
    EXPECT_NE(header(changed, "ETag"), etag);
}

TEST_F(StaticSiteTest, FilesAreReadOnceThenServedFromMemory) {
    HttpRequest req = get("/index.html");
    EXPECT_FALSE(site.serve(req, false)) << "the first read is left to a worker";
    // This call may read the disk and leaves the file in memory, which is why the same request
    // with false succeeds on the next line.
    ASSERT_TRUE(site.serve(req, true));
    auto cached = site.serve(req, false);
    ASSERT_TRUE(cached);
    EXPECT_EQ(body(*cached), "<p>game</p>");
    HttpRequest head = req;
    head.method = "HEAD";
    // HEAD is answered from the copy that GET left in memory. The 11 bytes are those of
    // "<p>game</p>": 3 + 4 + 4.
    auto h = site.serve(head, false);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->headOnly);
    EXPECT_EQ(h->bodySize(), 11u) << "HEAD tells the size of what GET sends";
}

}  // namespace
}  // namespace th::service
