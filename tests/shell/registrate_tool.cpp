// Registrate or Unregistrate for the current user, as the window's buttons
// do, for the scripts that drive a real desktop:
//   registrate_tool registrate PROGRAM | registrate_tool unregistrate
#include <cstdio>
#include <cstring>

#include "shell/association.h"

int main(int argc, char** argv) {
  try {
    const auto keys = tarvok::shell::OpenPlatformRegistry();
    if (argc == 3 && std::strcmp(argv[1], "registrate") == 0) {
      std::puts(tarvok::shell::Registrate(*keys, argv[2]).c_str());
    } else if (argc == 2 && std::strcmp(argv[1], "unregistrate") == 0) {
      std::puts(tarvok::shell::Unregistrate(*keys).c_str());
    } else {
      std::fputs("usage: registrate_tool registrate PROGRAM | unregistrate\n", stderr);
      return 2;
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "registrate_tool: %s\n", tarvok::MessageWithCauses(failure).c_str());
    return 1;
  }
  return 0;
}
