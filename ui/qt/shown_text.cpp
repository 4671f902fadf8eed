#include "ui/qt/shown_text.h"

#include <string>

#include "engine/printable_text.h"

namespace tarvok::ui {

QString ShownText(std::string_view bytes, Backslash backslash) {
  std::string shown;
  if (backslash == Backslash::kEscaped) {
    shown = PrintableLine(bytes);
  } else {
    // Each part between two "\" escaped on its own.
    for (std::size_t start = 0;;) {
      const std::size_t at = bytes.find('\\', start);
      shown += PrintableLine(bytes.substr(start, at - start));
      if (at == std::string_view::npos) break;
      shown += '\\';
      start = at + 1;
    }
  }
  // PrintableLine's text is valid UTF-8.
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

}  // namespace tarvok::ui
