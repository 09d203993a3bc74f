#pragma once
// The HTTP client's local requests, the same on every platform: a plain path or a file://
// address reads a regular file (never a FIFO or a device, which could block for ever), within
// the transfer's size limit and time-out.

#include <string>

#include "engine/platform/HttpClient.h"

namespace engine::local_fetch {

// "scheme://..." with an RFC 3986 scheme; anything else is a local path.
bool HasScheme(const std::string& url);
HttpResponse ReadLocalFile(const std::string& path, const HttpOptions& options);
// The local path of a file:// address (file:///a/b or file://localhost/a/b), percent-decoded;
// empty for an address on another host.
std::string FileUrlPath(const std::string& url);

}  // namespace engine::local_fetch
