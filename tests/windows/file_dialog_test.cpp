// The window's open and save dialogs, the platform's own, driven as a user
// would drive them: a second thread waits for the dialog, reads the filters
// and the name it offers, types a name and presses OK, and tells whether the
// dialog asked anything more before it closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/wide_text_windows.h"
#include "tests/support/scratch.h"
#include "ui/win32/dialogs.h"

namespace tarvok::testing {
namespace {

using ui::win32::FileDialog;

// What the user does in the dialog.
struct Input {
  std::string name;                          // typed into the file-name field
  std::optional<int> filter = std::nullopt;  // the filter chosen first, from 0
  int answer = IDNO;  // to a question after OK; any but IDYES then cancels the dialog
};

// What the dialog showed, and what it asked after OK.
struct Seen {
  bool shown = false;
  std::vector<std::string> filters;  // the file-type list, in its order
  int selected_filter = -1;
  bool read_only_box = true;                    // the "open as read-only" check box is shown
  std::string offered_name;                     // in the file-name field when it opened
  std::string offered_folder;                   // the folder it opened in
  std::vector<std::string> listed;              // the files it listed there, sorted
  std::vector<std::string> listed_with_filter;  // the same, once the filter was chosen
  std::vector<std::string> questions;           // texts of the boxes that came up after OK
};

struct FindDialog {
  HWND except;
  HWND found = nullptr;
};

BOOL CALLBACK TakeDialog(HWND window, LPARAM state) {
  auto* find = reinterpret_cast<FindDialog*>(state);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  char type[32] = {};
  ::GetClassNameA(window, type, sizeof type);
  if (process == ::GetCurrentProcessId() && window != find->except && ::IsWindowVisible(window) &&
      std::string(type) == "#32770") {
    find->found = window;
    return FALSE;
  }
  return TRUE;
}

// A shown dialog window of this process other than `except`, or none.
HWND ShownDialog(HWND except = nullptr) {
  FindDialog find{except};
  ::EnumWindows(TakeDialog, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

HWND WaitForDialog(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (const HWND dialog = ShownDialog()) return dialog;
    if (std::chrono::steady_clock::now() > end) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string TextOf(HWND window) {
  char text[1024] = {};
  // Through a message, which the dialog's thread answers.
  ::SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

// The texts of a box's static controls.
std::string StaticTexts(HWND box) {
  std::string texts;
  for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    char type[32] = {};
    ::GetClassNameA(child, type, sizeof type);
    if (std::string(type) == "Static") texts += TextOf(child);
  }
  return texts;
}

BOOL CALLBACK TakeFileList(HWND window, LPARAM found) {
  char type[32] = {};
  ::GetClassNameA(window, type, sizeof type);
  if (std::string(type) != WC_LISTVIEWA) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The names in the dialog's list of files, sorted.
std::vector<std::string> ListedNames(HWND dialog) {
  HWND list = nullptr;
  ::EnumChildWindows(dialog, TakeFileList, reinterpret_cast<LPARAM>(&list));
  std::vector<std::string> names;
  if (!list) return names;
  const auto count = ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[MAX_PATH] = {};
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    names.emplace_back(text);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The list once it has stayed the same for a moment: the dialog fills it
// after it shows, and again after a change of filter.
std::vector<std::string> SettledNames(HWND dialog) {
  std::vector<std::string> names = ListedNames(dialog);
  for (int same = 0, round = 0; same < 5 && round < 100; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::string> now = ListedNames(dialog);
    same = now == names ? same + 1 : 0;
    names = std::move(now);
  }
  return names;
}

// The user's part, on its own thread.
void Drive(const Input& input, Seen& seen) {
  const HWND dialog = WaitForDialog(std::chrono::seconds(30));
  if (!dialog) return;
  seen.shown = true;
  const HWND types = ::GetDlgItem(dialog, cmb1);
  const auto count = ::SendMessageA(types, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[256] = {};
    ::SendMessageA(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    seen.filters.emplace_back(text);
  }
  seen.selected_filter = static_cast<int>(::SendMessageA(types, CB_GETCURSEL, 0, 0));
  const HWND read_only = ::GetDlgItem(dialog, chx1);
  seen.read_only_box = read_only && ::IsWindowVisible(read_only);
  const HWND name =
      ::GetDlgItem(dialog, edt1) ? ::GetDlgItem(dialog, edt1) : ::GetDlgItem(dialog, cmb13);
  seen.offered_name = TextOf(name);
  // The dialog is a wide one, which answers in UTF-16.
  wchar_t folder[MAX_PATH] = {};
  ::SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
  seen.offered_folder = wide::Narrow(folder);
  seen.listed = SettledNames(dialog);
  if (input.filter) {
    ::SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(*input.filter), 0);
    // As the combo box tells of a choice made with the mouse.
    for (const WORD notice : {CBN_SELCHANGE, CBN_SELENDOK})
      ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, notice), reinterpret_cast<LPARAM>(types));
    seen.listed_with_filter = SettledNames(dialog);
  }
  ::SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(input.name.c_str()));
  // Posted: a question that OK brings up would hold a sent message.
  ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));

  // Every box that comes up instead of the dialog's end is given the input's
  // answer; unless that is Yes, the box is then closed and the dialog
  // cancelled.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  HWND answered = nullptr;
  while (::IsWindow(dialog) && ::IsWindowVisible(dialog) &&
         std::chrono::steady_clock::now() < end) {
    const HWND box = ShownDialog(dialog);
    if (box && box != answered) {
      answered = box;
      seen.questions.push_back(StaticTexts(box));
      ::PostMessageA(box, WM_COMMAND, input.answer, 0);
      if (input.answer != IDYES) {
        ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (::IsWindow(dialog)) ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

class FileDialogTest : public InScratchFolder {
 protected:
  // Runs the dialog with the user's input; the chosen paths, or none when
  // the dialog was not accepted.
  std::optional<std::vector<std::string>> Run(FileDialog& dialog, const Input& input) {
    seen_ = {};
    std::thread user(Drive, std::cref(input), std::ref(seen_));
    std::vector<std::string> paths;
    const bool accepted = dialog.Run(nullptr, paths);
    user.join();
    EXPECT_TRUE(seen_.shown) << "the dialog did not come up";
    if (!accepted) return std::nullopt;
    return paths;
  }
  std::string InFolder(const std::string& name) const { return (scratch_.path() / name).string(); }

  Seen seen_;
};

using Paths = std::vector<std::string>;

TEST_F(FileDialogTest, SaveOffersPackedFilesAndAddsTheirExtension) {
  FileDialog save(FileDialog::Kind::kSave);
  EXPECT_EQ(Run(save, {InFolder("backup")}), Paths{InFolder("backup.tvk")});
  EXPECT_EQ(seen_.filters, (std::vector<std::string>{"Tarvok packed file"}));
  EXPECT_EQ(seen_.selected_filter, 0);
  EXPECT_EQ(seen_.offered_name, "");
  EXPECT_TRUE(seen_.questions.empty());
  // Accepting moved the working directory to the file's folder.
  EXPECT_EQ(fs::current_path(), scratch_.path());
}

TEST_F(FileDialogTest, SaveKeepsAnotherExtensionAsTyped) {
  FileDialog save(FileDialog::Kind::kSave);
  EXPECT_EQ(Run(save, {InFolder("backup.dat")}), Paths{InFolder("backup.dat")});
}

// An existing file, which Create would replace, is chosen only once the user
// has said yes to replacing it; No leaves the dialog open, here cancelled.
TEST_F(FileDialogTest, SaveAsksBeforeChoosingAnExistingFile) {
  WriteFile("old.tvk", "old");
  const struct {
    const char* typed;
    int answer;
    bool chosen;
  } cases[] = {{"old.tvk", IDNO, false}, {"old.tvk", IDYES, true}, {"old", IDYES, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.answer == IDYES ? ", Yes" : ", No"));
    FileDialog save(FileDialog::Kind::kSave);
    const auto chosen = Run(save, {InFolder(c.typed), std::nullopt, c.answer});
    if (c.chosen)
      EXPECT_EQ(chosen, Paths{InFolder("old.tvk")});
    else
      EXPECT_EQ(chosen, std::nullopt);
    ASSERT_EQ(seen_.questions.size(), 1u);
    // The platform's words: Windows names the file, Wine does not.
    EXPECT_NE(seen_.questions.front().find("replace"), std::string::npos)
        << seen_.questions.front();
    // The dialog only names the file: it is replaced later, by the packing.
    EXPECT_EQ(ReadFile("old.tvk"), "old");
  }
}

// The dialog gets the previous choice's full path; it opens in that folder
// with the name in its field.
TEST_F(FileDialogTest, ASecondRunOffersThePreviousChoice) {
  fs::create_directory("other");
  FileDialog save(FileDialog::Kind::kSave);
  ASSERT_TRUE(Run(save, {InFolder("first")}));
  fs::current_path("other");
  EXPECT_EQ(Run(save, {InFolder("second.tvk")}), Paths{InFolder("second.tvk")});
  EXPECT_EQ(seen_.offered_name, "first.tvk");
  EXPECT_EQ(seen_.offered_folder, scratch_.path().string());
}

class OpenDialogTest : public FileDialogTest {
 protected:
  void SetUp() override {
    FileDialogTest::SetUp();
    for (const char* name : {"p.tvk", "notes.txt", "README"}) WriteFile(name, "");
  }
};

TEST_F(OpenDialogTest, OffersPackedFilesThenOthers) {
  FileDialog open(FileDialog::Kind::kOpen);
  EXPECT_EQ(Run(open, {InFolder("p.tvk")}), Paths{InFolder("p.tvk")});
  EXPECT_EQ(seen_.filters, (std::vector<std::string>{"Tarvok packed file", "Others"}));
  EXPECT_EQ(seen_.selected_filter, 0);
  EXPECT_FALSE(seen_.read_only_box);
  EXPECT_EQ(seen_.listed, std::vector<std::string>{"p.tvk"});
  EXPECT_TRUE(seen_.questions.empty());
}

// The packed files' filter lists ".tvk" in any case, as the window takes it.
TEST_F(OpenDialogTest, PackedFilesFilterListsTvkInAnyCase) {
  WriteFile("CAPS.TVK", "");
  FileDialog open(FileDialog::Kind::kOpen);
  EXPECT_EQ(Run(open, {InFolder("CAPS.TVK")}), Paths{InFolder("CAPS.TVK")});
  EXPECT_EQ(seen_.listed, (std::vector<std::string>{"CAPS.TVK", "p.tvk"}));
}

TEST_F(OpenDialogTest, OthersListsAndTakesAnyFile) {
  FileDialog open(FileDialog::Kind::kOpen);
  EXPECT_EQ(Run(open, {InFolder("README"), 1}), Paths{InFolder("README")});
  EXPECT_EQ(seen_.listed_with_filter, (std::vector<std::string>{"README", "notes.txt", "p.tvk"}));
  EXPECT_TRUE(seen_.questions.empty());
}

// The folder and the file must exist: the dialog says so and stays open.
TEST_F(OpenDialogTest, RefusesAMissingFileOrFolder) {
  FileDialog open(FileDialog::Kind::kOpen);
  for (const std::string& missing : {InFolder("missing.tvk"), InFolder("nowhere\\p.tvk")}) {
    EXPECT_EQ(Run(open, {missing}), std::nullopt) << missing;
    EXPECT_EQ(seen_.questions.size(), 1u) << missing;
  }
}

}  // namespace
}  // namespace tarvok::testing
