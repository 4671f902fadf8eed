// Text across the Windows system-call boundary. Inside the program paths and
// names are UTF-8; the wide (...W) functions, which alone carry every name
// Windows can hold, take and give UTF-16. Windows only.
#pragma once

#include <string>
#include <string_view>

namespace tarvok::wide {

// UTF-8 as UTF-16. Bytes that are no UTF-8 become U+FFFD.
std::wstring Wide(std::string_view utf8);
// UTF-16 as UTF-8. A lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

// The path for a wide file function: as it stands while it is short, and
// once it (or the whole path it names from the current folder) comes near
// MAX_PATH, its whole form with the prefix "\\?\" (for a share "\\?\UNC\"),
// which lifts that limit where the system and the file system allow.
std::wstring LongPath(std::string_view utf8);

}  // namespace tarvok::wide
