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
// a shell would (Nemo, FileManager-Actions); "%" doubled, as they expand it.
std::string ShellWord(const std::string& program) {
  if (NeedsNoQuotes(program)) return program;
  std::string word = "'";
  for (const char c : program) {
    if (c == '\'') {
      word += "'\\''";
    } else if (c == '%') {
      word += "%%";
    } else {
      word += c;
    }
  }
  return word + "'";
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

// The text with the first line starting `from` given the rest `to`.
std::string WithLine(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find("\n" + from);
  if (at == std::string::npos) return text;
  const std::size_t end = text.find('\n', at + 1);
  return text.replace(at + 1, end - at - 1, to);
}

std::string ExecLine(const std::string& text, const std::string& word) {
  const std::size_t at = text.find("\nExec=tarvok ");
  if (at == std::string::npos) return text;
  const std::size_t end = text.find('\n', at + 1);
  const std::string rest = text.substr(at + 12, end - at - 12);  // from the blank on
  return WithLine(text, "Exec=tarvok ", "Exec=" + word + rest);
}

}  // namespace

std::vector<FileManagerFile> FileManagerFiles(const std::string& program) {
  std::vector<FileManagerFile> files;
  for (const auto& [path, installed] : InstalledFileManagerFiles()) {
    FileManagerFile file{std::string(path), std::string(installed), false};
    if (file.path.starts_with("kio/")) {
      file.text = ExecLine(file.text, ExecWord(program));
      file.executable = true;
    } else if (file.path.ends_with(".py")) {
      file.text = WithLine(file.text, "PROGRAM = ", "PROGRAM = " + PythonString(program));
    } else {
      file.text = ExecLine(file.text, ShellWord(program));
    }
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace tarvok::shell
