/*
 * Loads whole regular files under a size limit and escapes text for printing. Both readRegularFile
 * overloads share one template, which opens the file, inspects the open descriptor, then reads
 * until the end. Failures come back as false plus a message instead of an exception. The escaper
 * walks its text with a strict UTF-8 check that decides whether a sequence is copied or written as
 * escapes.
 */
#include "platform/core/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace th {
namespace {

// Reads errno, so it must be called straight after the failed call, before anything else can
// change it.
std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

template <class Buffer>
bool readInto(const std::string& path, Buffer& out, std::string& error, std::size_t maxBytes) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = systemError("cannot open", path);
        return false;
    }
    // Closes the descriptor on every return path. It runs after the error text has been built, so
    // close() cannot disturb the errno being reported.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Inspects the open descriptor, not the path, so the checks apply to the very file that is
    // read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        error = systemError("cannot inspect", path);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        error = path + " is " + std::to_string(st.st_size) + " bytes, more than such a file can be (" +
                std::to_string(maxBytes) + ")";
        return false;
    }
    out.assign(static_cast<std::size_t>(st.st_size), 0);
    std::size_t done = 0;
    // Read to the end even if the file changed size since fstat, but never past the limit.
    for (;;) {
        // A full buffer does not prove the end was reached, so it grows by up to 4096 bytes and
        // reads again. With a 10-byte file and a limit of 100, the buffer goes from 10 to 100, the
        // next read returns 0, and the final resize brings it back to 10.
        if (done == out.size()) {
            if (out.size() >= maxBytes) {
                // Still more behind the limit: the file grew past it.
                char probe = 0;
                // At the limit the buffer cannot grow, so one byte is read aside: getting it means
                // the file is too long, while a file of exactly maxBytes passes.
                if (::read(fd, &probe, 1) > 0) {
                    error = path + " grew beyond " + std::to_string(maxBytes) + " bytes while it was read";
                    return false;
                }
                break;
            }
            out.resize(std::min(maxBytes, out.size() + 4096));
        }
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0) {
            // A signal interrupted the read before any data arrived; done is unchanged, so the
            // same read is simply repeated.
            if (errno == EINTR) continue;
            error = systemError("cannot read", path);
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Drops the unused tail, which also covers a file that shrank after fstat.
    out.resize(done);
    return true;
}

// Length of the valid UTF-8 sequence at the start of `s`, 0 when there is none.
std::size_t utf8Length(std::string_view s) {
    // Needs a non-empty `s`, because byte 0 is read without a check. Later bytes go through cont,
    // which tests the length first, so a sequence cut off at the end counts as invalid.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    unsigned char c = b(0);
    if (c < 0x80) return 1;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, so they fall through to the final
    // return 0, as do stray continuation bytes and 0xF5 upwards.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
        if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;   // overlong
        if (c == 0xF4 && b(1) >= 0x90) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

bool readRegularFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error,
                     std::size_t maxBytes) {
    return readInto(path, out, error, maxBytes);
}

bool readRegularFile(const std::string& path, std::string& out, std::string& error, std::size_t maxBytes) {
    return readInto(path, out, error, maxBytes);
}

std::string escapeForDisplay(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8Length(text.substr(i));
        // Backslashes are doubled so that a literal \n in the text cannot be confused with an
        // escaped newline.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (n == 0 || c < 0x20 || c == 0x7F) {
            // An invalid byte is escaped alone and the scan moves on by one, so valid text right
            // after it is still recognised. Byte 0xFF becomes \xff.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            // C1 control characters (U+0080 to U+009F) steer terminals too.
            if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
                out += "\\u00";
                out += hex[static_cast<unsigned char>(text[i + 1]) >> 4];
                out += hex[static_cast<unsigned char>(text[i + 1]) & 15];
            } else {
                out.append(text.substr(i, n));
            }
            i += n;
            continue;
        }
        ++i;
    }
    return out;
}

}  // namespace th
