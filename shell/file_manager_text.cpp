#include "shell/file_manager_text.h"

#include <utility>

#include "shell/desktop_text.h"

namespace tarvok::shell {
namespace {

bool NeedsNoQuotes(const std::string& program) {
  if (program.empty()) return false;
  for (const char c : program) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
    if (!plain) return false;
  }
  return true;
}

// The program as the first word of a command that the file manager splits as
// a shell would (Nemo, FileManager-Actions, Thunar); "%" doubled, as they
// expand it. An apostrophe is written as '"'"': GLib's key-file reader (Nemo,
// caja-actions) refuses the escape in '\'' and libfm reads the value raw, and
// this form means the same to both. A backslash is written as the key-file
// escape "\\", which GLib's reader turns back into one; outside a key file
// (Thunar) it stays as it is.
std::string ShellWord(const std::string& program, bool in_key_file = true) {
  if (NeedsNoQuotes(program)) return program;
  std::string word = "'";
  for (const char c : program) {
    if (c == '\'') {
      word += "'\"'\"'";
    } else if (c == '%') {
      word += "%%";
    } else if (in_key_file && c == '\\') {
      word += "\\\\";
    } else if (in_key_file && c == '\n') {
      word += "\\n";
    } else {
      word += c;
    }
  }
  return word + "'";
}

// The program as a key file's plain string value (TryExec, Nemo's
// Dependencies list, where ";" ends an item).
std::string KeyFileWord(const std::string& program, bool in_list) {
  std::string word;
  for (const char c : program) {
    if (c == '\\') {
      word += "\\\\";
    } else if (c == '\n') {
      word += "\\n";
    } else if (c == ';' && in_list) {
      word += "\\;";
    } else {
      word += c;
    }
  }
  return word;
}

// The program as a desktop entry's Exec key names it (Dolphin).
std::string ExecWord(const std::string& program) {
  return NeedsNoQuotes(program) ? program : ExecCommand(program);
}

// The program as a Python string literal.
std::string PythonString(const std::string& program) {
  std::string literal = "\"";
  for (const char c : program) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      literal += '\\';
      literal += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      const char* digits = "0123456789abcdef";
      literal += "\\x";
      literal += digits[byte >> 4];
      literal += digits[byte & 15];
    } else {
      literal += c;
    }
  }
  return literal + "\"";
}

// The text with the first line starting `from` given the rest `to`, or that
// line taken out when `to` is empty.
std::string WithLine(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find("\n" + from);
  if (at == std::string::npos) return text;
  const std::size_t end = text.find('\n', at + 1);
  if (to.empty()) return text.erase(at + 1, end - at);
  return text.replace(at + 1, end - at - 1, to);
}

std::string ExecLine(const std::string& text, const std::string& word) {
  const std::size_t at = text.find("\nExec=tarvok ");
  if (at == std::string::npos) return text;
  const std::size_t end = text.find('\n', at + 1);
  const std::string rest = text.substr(at + 12, end - at - 12);  // from the blank on
  return WithLine(text, "Exec=tarvok ", "Exec=" + word + rest);
}

std::string XmlText(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '&') {
      escaped += "&amp;";
    } else if (c == '<') {
      escaped += "&lt;";
    } else if (c == '>') {
      escaped += "&gt;";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Thunar's file kinds other than folders.
constexpr const char* kThunarFileKinds =
    "\t<audio-files/>\n\t<image-files/>\n\t<other-files/>\n\t<text-files/>\n\t<video-files/>\n";

std::string ThunarAction(const std::string& id, const std::string& name,
                         const std::string& description, const std::string& command,
                         const std::string& patterns, const std::string& icon_name) {
  return "<action>\n\t<icon>" + XmlText(icon_name) + "</icon>\n\t<name>" + name +
         "</name>\n\t<submenu></submenu>\n\t<unique-id>" + id + "</unique-id>\n\t<command>" +
         XmlText(command) + "</command>\n\t<description>" + description +
         "</description>\n\t<range>*</range>\n\t<patterns>" + patterns + "</patterns>\n" +
         kThunarFileKinds + "</action>\n";
}

// Where a line holding only blanks before `at` starts, else `at`.
std::size_t LineStartBefore(const std::string& text, std::size_t at) {
  std::size_t start = at;
  while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t')) --start;
  return start == 0 || text[start - 1] == '\n' ? start : at;
}

}  // namespace

std::string WithoutThunarActions(const std::string& uca_xml) {
  std::string text = uca_xml;
  for (const char* id : {kThunarExtractHereId, kThunarPackId}) {
    const std::string marker = std::string("<unique-id>") + id + "</unique-id>";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
      const std::size_t open = text.rfind("<action>", at);
      std::size_t close = text.find("</action>", at);
      if (open == std::string::npos || close == std::string::npos) break;
      close += 9;
      if (close < text.size() && text[close] == '\n') ++close;
      const std::size_t start = LineStartBefore(text, open);
      text.erase(start, close - start);
    }
  }
  return text;
}

std::optional<std::string> WithThunarActions(const std::string& uca_xml, const std::string& program,
                                             const std::string& icon_name) {
  std::string text = WithoutThunarActions(uca_xml);
  const std::size_t end = text.rfind("</actions>");
  if (end == std::string::npos) return std::nullopt;
  const std::string word = ShellWord(program, false);
  const std::string actions =
      ThunarAction(kThunarExtractHereId, "Extract here", "Unpack the packed files beside them",
                   word + " --extract-here %U", "*.tvk", icon_name) +
      ThunarAction(kThunarPackId, "Pack into a .tvk file",
                   "Pack the files into a new packed file beside them", word + " --pack %U", "*",
                   icon_name);
  // Each action ends its line, so that taking it out with that line break
  // gives back the text as it was.
  text.insert(LineStartBefore(text, end), actions);
  return text;
}

std::vector<FileManagerFile> FileManagerFiles(const std::string& program,
                                              const std::string& icon_name) {
  std::vector<FileManagerFile> files;
  const std::string icon = KeyFileWord(icon_name, false);
  for (const auto& [path, installed] : InstalledFileManagerFiles()) {
    FileManagerFile file{std::string(path), std::string(installed), false};
    if (file.path.ends_with(".py")) {
      file.text = WithLine(file.text, "PROGRAM = ", "PROGRAM = " + PythonString(program));
      files.push_back(std::move(file));
      continue;
    }
    if (file.path.starts_with("kio/")) {
      file.text = ExecLine(file.text, ExecWord(program));
      file.executable = true;
    } else {
      file.text = ExecLine(file.text, ShellWord(program));
    }
    // The file manager hides a command whose program is not there.
    file.text = WithLine(file.text, "TryExec=", "TryExec=" + KeyFileWord(program, false));
    file.text =
        WithLine(file.text, "Dependencies=", "Dependencies=" + KeyFileWord(program, true) + ";");
    // Nemo lists an action of the user's and the system's of the same name
    // both: the package's steps aside while the user's is there, so the
    // user's own copy for a program of its own drops that condition.
    if (program != "tarvok") file.text = WithLine(file.text, "Conditions=", "");
    file.text = WithLine(file.text, "Icon=", icon.empty() ? "" : "Icon=" + icon);
    file.text = WithLine(file.text, "Icon-Name=", icon.empty() ? "" : "Icon-Name=" + icon);
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace tarvok::shell
