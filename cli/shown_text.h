// How tvk shows text made of bytes that may be anyone's: names from packed
// files, paths, failure messages, an unknown command. Everything it writes
// to a terminal or into its failure line goes through ShownText.
#pragma once

#include <string>
#include <string_view>

#include "engine/printable_text.h"

namespace tvk {

// The bytes with every byte that would act on a terminal escaped, as
// PrintableText writes it ("\x1B", "\x0A", ...; "\\" where "\" separates no
// folders).
inline std::string ShownText(std::string_view bytes) {
  return tarvok::PrintableText(bytes);
}

}  // namespace tvk
