// Paths on POSIX systems: "/" alone separates folders; every other byte,
// ":" and "\" included, is part of a name.
#include "engine/path_rules.h"

namespace tarvok::path_rules {

std::size_t FinalComponentStart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string FolderPart(const std::string& path) {
  const std::size_t start = FinalComponentStart(path);
  if (start == 0) return ".";
  if (start == 1) return "/";
  return path.substr(0, start - 1);
}

std::string FinalComponent(const std::string& path) {
  return path.substr(FinalComponentStart(path));
}

std::size_t OutputNameStart(const std::string& entry_name) {
  return FinalComponentStart(entry_name);
}

bool EndsFolderPart(char c) {
  return c == '/';
}

bool IsReservedOutputName(const std::string& name) {
  // A NUL byte would end the name where the system reads it, so "a\0b" would
  // write "a" and "..\0" would name the parent folder.
  return name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos;
}

// Every name but "", ".", ".." and one holding a NUL byte can be written here.
std::string SafeOutputName(const std::string& name) {
  return name;
}

bool BackslashSeparatesFolders() {
  return false;
}

std::string InFolder(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.empty() || path.front() == '/') return path;
  return folder.back() == '/' ? folder + path : folder + "/" + path;
}

}  // namespace tarvok::path_rules
