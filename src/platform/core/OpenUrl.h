// Opening a web page in the device's browser.
#pragma once

#include <functional>
#include <string>

namespace th {

/// Takes a checked web address and hands it to the browser; true when that
/// was started.
using UrlOpener = std::function<bool(const std::string& url)>;

/// True for an address the browser may be given: "http://" or "https://"
/// (any letter case) followed by a host, without spaces or control
/// characters.
bool isWebUrl(const std::string& url);

/// Opens `url` in the browser (`xdg-open`, started directly with the address
/// as its only argument, never through a shell). Refuses, with a logged
/// message, anything isWebUrl rejects; a failure to start is logged too.
/// Returns true when the browser was asked.
bool openUrl(const std::string& url);

/// Replaces the step that starts the browser (tests record the address
/// instead); an empty function restores `xdg-open`. Returns the previous one.
UrlOpener setUrlOpener(UrlOpener opener);

}  // namespace th
