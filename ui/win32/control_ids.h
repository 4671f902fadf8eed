// The Win32 control identifiers of the layout's controls (ui/layout.h).
#pragma once

#include <string_view>

#include "ui/layout.h"
#include "ui/win32/resource.h"

namespace tarvok::ui::win32 {

// Ties the layout's control names to the resource identifiers; a control that is not listed here
// has no identifier of its own.
inline constexpr struct {
  const char* name;
  int id;
} kControlIds[] = {
    {"bt_open", IDC_BT_OPEN},   {"bt_create", IDC_BT_CREATE}, {"bt_cut", IDC_BT_CUT},
    {"ListBox1", IDC_LISTBOX1}, {"Button1", IDC_BUTTON1},     {"Button2", IDC_BUTTON2},
    {"Button3", IDC_BUTTON3},   {"Button4", IDC_BUTTON4},     {"Label1", IDC_LABEL1},
};

// Compares the text of the names, case included, and gives the first match.
inline int IdOf(const layout::Control& control) {
  for (const auto& entry : kControlIds)
    if (std::string_view(entry.name) == control.name) return entry.id;
  // A name outside the table gives 0.
  return 0;
}

}  // namespace tarvok::ui::win32
