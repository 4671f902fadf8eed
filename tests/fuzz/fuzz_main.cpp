// The libFuzzer entry of one target, chosen by TARVOK_FUZZ_TARGET at build
// time. A broken rule aborts, which libFuzzer records as a finding.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = tarvok::fuzz::TARVOK_FUZZ_TARGET(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
