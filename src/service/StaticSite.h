// A folder served as a web site (the web game beside its service, on one
// origin): GET and HEAD of files inside the folder only, with the content
// type of their extension, precompressed siblings (F.br, F.gz) when the
// client takes them, and caching headers made for content-hashed builds.
//
//   StaticSite site("build-web/site");
//   auto reply = site.serve(request, false);        // from memory, or nullopt
//   if (!reply) reply = site.serve(request, true);  // reads the disk (a worker thread)
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "service/HttpMessage.h"

namespace th::service {

class StaticSite {
public:
    /// Serves files under `root`, keeping up to `memoryBudget` bytes of them
    /// in memory (each at most `largestCached`).
    explicit StaticSite(std::filesystem::path root, std::size_t memoryBudget = 256u << 20,
                        std::size_t largestCached = 32u << 20);

    /// The reply to a GET or HEAD of `request.path`. With `mayRead` false it
    /// answers only what needs no file read (nullopt: call again where
    /// blocking is fine). Refusals are JSON like the service's: 404 for
    /// anything not a plain file inside the folder (`..`, dotfiles, symbolic
    /// links leading out), 405 for other methods.
    std::optional<HttpResponse> serve(const HttpRequest& request, bool mayRead);

    /// The content type sent for a file name's extension.
    static std::string contentType(std::string_view fileName);
    /// True for names of the form `name.<8 to 20 lowercase hex digits>.ext`,
    /// whose content never changes under that name.
    static bool isContentHashed(std::string_view fileName);
    /// Whether an Accept-Encoding header value takes `coding` (q above 0,
    /// by name or by `*`).
    static bool accepts(std::string_view acceptEncoding, std::string_view coding);

private:
    /// A file as read: its version (size and change time), the strong ETag
    /// of its content, and the content when it is kept in memory.
    struct Entry {
        std::uintmax_t size = 0;
        std::int64_t mtime = 0;
        std::string etag;
        std::shared_ptr<const std::string> content;
    };
    /// The file a URL path names inside the root; nullopt when it names none.
    std::optional<std::filesystem::path> resolve(std::string_view urlPath) const;
    std::optional<Entry> load(const std::filesystem::path& file, bool mayRead);

    std::filesystem::path root_;
    std::size_t memoryBudget_, largestCached_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::size_t cachedBytes_ = 0;
};

}  // namespace th::service
