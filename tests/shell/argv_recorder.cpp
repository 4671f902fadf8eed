// Writes the path of its own executable and its arguments, each ended by a
// NUL byte, to the file named by $TARVOK_ARGV_RECORD.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("TARVOK_ARGV_RECORD");
  if (record == nullptr) return 2;
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
  if (length < 0) return 2;
  std::string text(self, static_cast<std::size_t>(length));
  text += '\0';
  for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + '\0';
  // Written aside and renamed, so that the record appears whole.
  const std::string partial = std::string(record) + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr) return 2;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written) return 2;
  return std::rename(partial.c_str(), record) == 0 ? 0 : 2;
}
