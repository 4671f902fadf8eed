// Paths on Windows: "\", "/" and ":" (after a drive letter) separate folders
// in a source path; in an entry name "/" alone does. Paths are UTF-8 inside
// the program, so a byte 0x5C is always "\", whatever the ANSI code page.
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "engine/path_rules.h"

namespace tarvok::path_rules {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/' || c == ':';
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The names Windows takes for devices in every folder: CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9.
bool IsDeviceName(const std::string& base) {
  static constexpr std::array<const char*, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  const std::string upper = Upper(base);
  for (const char* name : kPlain)
    if (upper == name) return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

// A drive's root ("C:\") or the current drive's ("\"), which keep their
// separator.
bool IsRoot(const std::string& folder) {
  return folder == "\\" || folder == "/" ||
         (folder.size() == 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/'));
}

}  // namespace

std::size_t FinalComponentStart(const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i])) start = i + 1;
  }
  return start;
}

std::string FolderPart(const std::string& path) {
  const std::size_t start = FinalComponentStart(path);
  if (start == 0) return ".";
  const std::string folder = path.substr(0, start);
  // "C:" names the current folder of drive C, a root its drive's root.
  if (folder.back() == ':' || IsRoot(folder)) return folder;
  return folder.substr(0, start - 1);
}

std::string FinalComponent(const std::string& path) {
  return path.substr(FinalComponentStart(path));
}

// An entry name cannot hold "\" (it ends the name in the packed file), so
// only "/" is left to separate folders in it; a ":" is a character that
// Windows refuses in a name, and SafeOutputName gives it a visible form.
std::size_t OutputNameStart(const std::string& entry_name) {
  const auto last = entry_name.find_last_of('/');
  return last == std::string::npos ? 0 : last + 1;
}

bool EndsFolderPart(char c) {
  return c == '/';
}

// "." and ".." name folders; "" names nothing. The names Windows refuses are
// made safe before this is asked (SafeOutputName).
bool IsReservedOutputName(const std::string& name) {
  return name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos;
}

// Each character that Windows refuses in a name becomes "_": "<>:\"|?*", the
// bytes below 0x20 and a dot or blank at the end, which Windows would drop. A
// device name (with or without an extension, with blanks before it) gets "_"
// after its stem, so that "CON" is written as "CON_" and "aux.c" as "aux_.c".
std::string SafeOutputName(const std::string& name) {
  if (name == "." || name == "..") return name;
  std::string safe = name;
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
      c = '_';
  for (std::size_t i = safe.size(); i > 0 && (safe[i - 1] == '.' || safe[i - 1] == ' '); --i)
    safe[i - 1] = '_';
  std::size_t stem = std::min(safe.find('.'), safe.size());
  while (stem > 0 && safe[stem - 1] == ' ') --stem;
  if (IsDeviceName(safe.substr(0, stem))) safe.insert(stem, "_");
  return safe;
}

bool BackslashSeparatesFolders() {
  return true;
}

// "C:\x" and "\\server\share\x" are whole; "\x" is on the folder's drive;
// "C:x" is in the folder when the folder is on drive C:, and otherwise in
// that drive's own current folder, which the system keeps.
std::string InFolder(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.empty()) return path;
  const auto slash = [](char c) { return c == '\\' || c == '/'; };
  const auto drive_of = [](const std::string& text) {
    return text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))
               ? std::toupper(static_cast<unsigned char>(text[0]))
               : 0;
  };
  std::string rest = path;
  if (const int drive = drive_of(path)) {
    if (path.size() > 2 && slash(path[2])) return path;
    if (drive != drive_of(folder)) return path;
    rest = path.substr(2);
  } else if (slash(path.front())) {
    if (path.size() > 1 && slash(path[1])) return path;
    return drive_of(folder) ? folder.substr(0, 2) + path : path;
  }
  const char last = folder.back();
  return slash(last) || last == ':' ? folder + rest : folder + "\\" + rest;
}

}  // namespace tarvok::path_rules
