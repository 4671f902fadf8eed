/*
 * Resolves paths and changes folder through getcwd and chdir, handing back errno as an error code.
 */
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "cli/folder.h"

namespace tvk {
namespace {

std::error_code LastError() {
  return std::error_code(errno, std::generic_category());
}

}  // namespace

std::error_code MakeAbsolute(std::string& path) {
  if (path.empty() || path[0] == '/') return {};
  std::vector<char> folder(256);
  // ERANGE means the buffer is too small, so it doubles from 256 bytes until the folder fits;
  // another failure leaves path unchanged.
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return LastError();
    folder.resize(folder.size() * 2);
  }
  std::string absolute = folder.data();
  // The root folder already ends in a slash.
  if (absolute.back() != '/') absolute += '/';
  path = absolute + path;
  return {};
}

std::error_code EnterFolder(const std::string& folder) {
  if (::chdir(folder.c_str()) != 0) return LastError();
  return {};
}

}  // namespace tvk
