/*
 * Feeds bytes to a stream through an anonymous pipe that takes the place of standard input just
 * while the stream is opened. A thread does the writing, since bytes beyond the pipe's buffer wait
 * for the reader.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "tests/engine/support/pipe.h"

namespace tarvok::testing {

void WithPipedBytes(const std::string& bytes, const std::function<void(io::File&)>& work) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  std::thread writer([&bytes, write_end] {
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD put = 0;
      // At most 1 MiB at a time, which keeps the count within a DWORD.
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
      if (!::WriteFile(write_end, bytes.data() + done, want, &put, nullptr) || put == 0) break;
      done += put;
    }
    ::CloseHandle(write_end);
  });
  // Standard input is the pipe while the stream is opened.
  const HANDLE kept = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, read_end);
  {
    io::File stream = io::File::StandardInput("-");
    ::SetStdHandle(STD_INPUT_HANDLE, kept);
    ::CloseHandle(read_end);
    work(stream);
  }
  writer.join();
}

}  // namespace tarvok::testing
