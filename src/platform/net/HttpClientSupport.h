// Shared by the HTTP client's transports (libcurl natively, the browser's
// fetch on the web); not for callers of the client.
#pragma once

#include "platform/net/HttpClient.h"

namespace th {

/// No empty names and no line breaks in names or values (a line break would
/// let a value add headers of its own).
bool headersWellFormed(const HttpFields& headers);

}  // namespace th
