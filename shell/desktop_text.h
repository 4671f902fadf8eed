// The texts of the desktop's files for the ".tvk" file type: the
// shared-mime-info package, the desktop entry, the default-application line
// of mimeapps.list, and the small record of the registry keys they are made
// from. Pure text, no files.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace tarvok::shell {

// The MIME type that stands for the type key "file TVK".
inline constexpr const char* kMimeType = "application/x-tarvok";

// One argument of a desktop entry's Exec key, quoted so that the desktop
// hands it over unchanged: in double quotes with ", `, $ and \ escaped, "%"
// doubled, and then escaped once more as the key file's string value.
std::string QuoteExecArgument(const std::string& argument);

// The Exec key's command that starts the program, before its arguments.
std::string ExecCommand(const std::string& program);

// The program in an open command of the form "program" "%1", or nothing for
// a command of any other form.
std::optional<std::string> ProgramOfOpenCommand(const std::string& command);

// Whether the text is valid UTF-8, as every desktop file must be.
bool IsUtf8(const std::string& text);

// The shared-mime-info package declaring kMimeType for "*.tvk", with the
// type's description and icon name where they are known.
std::string MimePackageText(const std::optional<std::string>& comment,
                            const std::optional<std::string>& icon_name);

// The desktop entry that opens a packed file with the program.
std::string DesktopEntryText(const std::string& program,
                             const std::optional<std::string>& icon_name);

// mimeapps.list with the type's line in [Default Applications] naming
// desktop_id, replacing the type's line where there is one. Every other line
// stays as it was.
std::string WithDefaultApplication(const std::string& mimeapps, const std::string& mime_type,
                                   const std::string& desktop_id);
// mimeapps.list with desktop_id taken out of the type's line in
// [Default Applications], and the line dropped when it names nothing else.
std::string WithoutDefaultApplication(const std::string& mimeapps, const std::string& mime_type,
                                      const std::string& desktop_id);

// The registry keys with their default values, by key path.
using KeyValues = std::map<std::string, std::string>;
std::string KeyValuesText(const KeyValues& keys);
KeyValues ParseKeyValues(const std::string& text);

}  // namespace tarvok::shell
