/*
 * Judges by the text alone whether a string is an absolute web address, without resolving the host
 * or opening anything.
 */
#include "engine/platform/UrlOpener.h"

#include <cctype>

namespace engine {

bool IsWebAddress(std::string_view url) {
  std::string_view rest;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (url.size() >= scheme.size()) {
      bool same = true;
      for (std::size_t i = 0; i < scheme.size(); ++i) same = same && std::tolower(static_cast<unsigned char>(url[i])) == scheme[i];
      if (same) rest = url.substr(scheme.size());
    }
  }
  if (rest.empty()) return false;
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return false;
  // A host must follow the scheme.
  const auto hostEnd = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, hostEnd);
  const auto at = authority.rfind('@');
  const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  return !host.empty() && host[0] != ':';
}

}  // namespace engine
