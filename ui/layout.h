// The main window's layout, free of any toolkit: the frame, and each control
// with its place and size in pixels from the client area's top-left corner
// at 96 dpi, its caption and hint, in tab order. The Qt view and the Win32
// view build their controls from it, and the tests of both windows check
// what is on the screen against it. The captions and hints are the
// program's own texts, odd words ("Registrate", "Deassociate") included.
#pragma once

namespace tarvok::ui::layout {

inline constexpr const char* kCaption = "Tarvok";
inline constexpr int kClientWidth = 469;
inline constexpr int kClientHeight = 300;
// The frame's top-left corner on the screen, on every start.
inline constexpr int kWindowLeft = 452;
inline constexpr int kWindowTop = 355;
// Each line of ListBox1.
inline constexpr int kLineHeight = 13;

struct Control {
  enum class Kind { kButton, kList, kLabel };
  const char* name;  // the designer name
  Kind kind;
  int left, top, width, height;
  const char* caption;
  const char* hint;  // empty: none
  bool tab_stop;
};

// In tab order; Label1, which takes no focus, last. It sizes itself to its
// text from this width on, its left edge kept.
inline constexpr Control kControls[] = {
    {"bt_open", Control::Kind::kButton, 8, 8, 75, 25, "Open",
     "Here you can open packed file for unpacking or normal file for packing.", true},
    {"bt_create", Control::Kind::kButton, 89, 8, 75, 25, "Create",
     "By clicking you can create packed file from files below.", true},
    {"bt_cut", Control::Kind::kButton, 386, 267, 75, 25, "Cut selected",
     "Unpack selected file. You can doubleclick on file for unpacking too.", true},
    {"ListBox1", Control::Kind::kList, 8, 39, 453, 222, "", "", true},
    {"Button1", Control::Kind::kButton, 305, 267, 75, 25, "Cut all", "Unpack all files from *.tvk.",
     true},
    {"Button2", Control::Kind::kButton, 8, 267, 75, 25, "Clear", "Clear list with files.", true},
    {"Button3", Control::Kind::kButton, 256, 8, 75, 14, "Registrate",
     "This will associate files *.tvk to open in this program.", true},
    {"Button4", Control::Kind::kButton, 256, 24, 75, 14, "Unregistrate",
     "Deassociate *.tvk files with this program.", true},
    {"Label1", Control::Kind::kLabel, 386, 20, 33, 13, "Count:", "", false},
};

// The control of that name, or nullptr.
constexpr const Control* Find(const char* name) {
  for (const Control& control : kControls) {
    const char* a = control.name;
    const char* b = name;
    while (*a != '\0' && *a == *b) ++a, ++b;
    if (*a == *b) return &control;
  }
  return nullptr;
}

}  // namespace tarvok::ui::layout
