#include "ui/win32/shown_line.h"

#include <windows.h>

#include <cstddef>

#include "engine/printable_text.h"

namespace tarvok::ui::win32 {

std::string ShownLine(const std::string& line) {
  const UINT code_page = ::GetACP();
  CPINFO info{};
  if (code_page == CP_UTF8 || !::GetCPInfo(code_page, &info) || info.MaxCharSize > 2)
    return PrintableLine(line);
  std::string shown;
  for (std::size_t i = 0; i < line.size();) {
    // A lead byte takes the next one into its character; cut off at the end,
    // it is no character.
    const bool lead =
        info.MaxCharSize == 2 && ::IsDBCSLeadByteEx(code_page, static_cast<BYTE>(line[i]));
    const std::size_t length = lead && i + 1 < line.size() ? 2 : 1;
    wchar_t character[2] = {};
    const int count = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, line.data() + i,
                                            static_cast<int>(length), character, 2);
    if (count == 1 && !IsActingCharacter(character[0])) {
      shown.append(line, i, length);
    } else {
      for (std::size_t k = 0; k < length; ++k)
        AppendEscapedByte(shown, static_cast<unsigned char>(line[i + k]));
    }
    i += length;
  }
  return shown;
}

}  // namespace tarvok::ui::win32
