// Running programs on Windows (here under Wine). Windows has no user to drop
// to from within a test, nor a process to fork, so the cases that need a
// child process are built for POSIX systems only.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/errors.h"
#include "tests/support/as_user.h"

namespace tarvok::testing {
namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + '"';
}

// The build hands over its programs by their Unix paths; under Wine they are
// made DOS paths with Wine's own converter (absent on Windows itself).
std::string DosPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  using Converter = WCHAR* (*)(const char*);
  const auto convert = reinterpret_cast<Converter>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  if (convert == nullptr) return path;
  WCHAR* wide = convert(path.c_str());
  if (wide == nullptr) return path;
  char narrow[MAX_PATH * 2];
  const int length =
      ::WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
  ::HeapFree(::GetProcessHeap(), 0, wide);
  return length > 0 ? std::string(narrow) : path;
}

// A temporary file that a child process may inherit, removed when closed.
HANDLE InheritableTemporaryFile() {
  char folder[MAX_PATH];
  char name[MAX_PATH];
  if (::GetTempPathA(MAX_PATH, folder) == 0 || ::GetTempFileNameA(folder, "tvk", 0, name) == 0)
    return INVALID_HANDLE_VALUE;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// What a program wrote, with its lines ended as on POSIX systems: the C
// runtime ends each line with CR LF on Windows.
std::string ReadFromStart(HANDLE file) {
  std::string text;
  if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return text;
  char block[4096];
  DWORD got = 0;
  while (::ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  return lines;
}

}  // namespace

int ProcessId() {
  return static_cast<int>(::GetCurrentProcessId());
}

ChildEnding RunInChild(const std::function<void()>&, const ChildLimits&) {
  ADD_FAILURE() << "no child process to fork on Windows";
  return {.kind = "setup", .message = "no child process to fork on Windows"};
}

std::optional<std::string> RunUnprivileged(const std::function<void()>&) {
  ADD_FAILURE() << "no unprivileged user to run as on Windows";
  return "[child] no unprivileged user on Windows";
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         bool unprivileged) {
  ProgramResult result;
  if (unprivileged) {
    ADD_FAILURE() << "no unprivileged user to run as on Windows";
    return result;
  }
  const HANDLE out = InheritableTemporaryFile();
  const HANDLE err = InheritableTemporaryFile();
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE in = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "no temporary files";
  } else {
    const std::string path = DosPath(program);
    std::string command_line = Quoted(path);
    for (const auto& arg : args) {
      command_line += ' ';
      command_line += Quoted(arg);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(path.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          nullptr, &startup, &process)) {
      ADD_FAILURE() << "cannot start " << path << ": error " << ::GetLastError();
    } else {
      ::WaitForSingleObject(process.hProcess, INFINITE);
      DWORD code = 0;
      if (::GetExitCodeProcess(process.hProcess, &code)) result.exit_code = static_cast<int>(code);
      ::CloseHandle(process.hThread);
      ::CloseHandle(process.hProcess);
      result.out = ReadFromStart(out);
      result.err = ReadFromStart(err);
    }
  }
  for (const HANDLE handle : {out, err, in})
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  return result;
}

}  // namespace tarvok::testing
