// The window's behaviour as the user meets it, written once: each row is a
// scenario of clicks, keys, drops and dialog answers with what the window
// shows afterwards, the boxes that came up on the way and the files on disk.
// Every view runs the whole table through a small driver: the toolkit-free
// stand-in (tests/ui), the Qt window offscreen (tests/ui/qt) and the Win32
// window under Wine (tests/windows), so that a fault of one view fails the
// same row that the others pass.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/packed_file.h"

namespace tarvok::ui::behaviour {

namespace fs = std::filesystem;

// The controls by their designer names.
enum class Control { kOpen, kCreate, kCut, kList, kCutAll, kClear, kRegistrate, kUnregistrate };

inline const char* NameOf(Control control) {
  switch (control) {
    case Control::kOpen:
      return "bt_open";
    case Control::kCreate:
      return "bt_create";
    case Control::kCut:
      return "bt_cut";
    case Control::kList:
      return "ListBox1";
    case Control::kCutAll:
      return "Button1";
    case Control::kClear:
      return "Button2";
    case Control::kRegistrate:
      return "Button3";
    case Control::kUnregistrate:
      return "Button4";
  }
  return "?";
}

enum class Key { kEnter, kSpace, kDelete, kTab, kShiftTab, kCtrlO, kCtrlS, kCtrlE };

// The buttons of the question an unpacking asks before it replaces a file.
enum class Reply { kReplace, kKeepBoth, kSkip, kCancel };

// One thing the user does, or one check on the way.
struct Step {
  enum class Kind {
    kAnswerOpen,  // the next open dialog accepts `files` (cancelled when empty)
    kAnswerSave,  // the next save dialog accepts files[0] (cancelled when empty)
    kClick,       // a mouse click on `control`
    kClickLine,   // a click on list line `line`
    kDoubleClickLine,
    kFocus,        // the focus put on `control`, as by the mouse
    kPress,        // `key` pressed on the focused control
    kDrop,         // `files` dropped onto the window
    kExpectFocus,  // `control` has the focus now
    // the next replace question is answered `reply` (`for_all`: for all the rest)
    kAnswerReplace,
    // the file files[0] is written with the content files[1]
    kMakeFile,
  };
  Kind kind;
  std::vector<std::string> files = {};
  Control control = Control::kOpen;
  int line = -1;
  Key key = Key::kEnter;
  Reply reply = Reply::kCancel;
  bool for_all = false;
};

// Names are paths relative to the scenario's folder, with "/".
inline Step AnswerOpen(std::vector<std::string> files) {
  return {Step::Kind::kAnswerOpen, std::move(files)};
}
inline Step AnswerSave(std::string file) {
  return {Step::Kind::kAnswerSave, {std::move(file)}};
}
inline Step CancelSave() {
  return {Step::Kind::kAnswerSave};
}
inline Step Click(Control control) {
  return {Step::Kind::kClick, {}, control};
}
inline Step ClickLine(int line) {
  return {Step::Kind::kClickLine, {}, Control::kList, line};
}
inline Step DoubleClickLine(int line) {
  return {Step::Kind::kDoubleClickLine, {}, Control::kList, line};
}
inline Step Focus(Control control) {
  return {Step::Kind::kFocus, {}, control};
}
inline Step Press(Key key) {
  return {Step::Kind::kPress, {}, Control::kOpen, -1, key};
}
inline Step Drop(std::vector<std::string> files) {
  return {Step::Kind::kDrop, std::move(files)};
}
inline Step ExpectFocus(Control control) {
  return {Step::Kind::kExpectFocus, {}, control};
}
inline Step AnswerReplace(Reply reply, bool for_all = false) {
  return {Step::Kind::kAnswerReplace, {}, Control::kOpen, -1, Key::kEnter, reply, for_all};
}
inline Step MakeFile(std::string name, std::string content) {
  return {Step::Kind::kMakeFile, {std::move(name), std::move(content)}};
}

// Clicks Open and accepts these files in the dialog.
inline std::vector<Step> Open(std::vector<std::string> files) {
  return {AnswerOpen(std::move(files)), Click(Control::kOpen)};
}
// Clicks Create and names the target in the save dialog.
inline std::vector<Step> Create(std::string target) {
  return {AnswerSave(std::move(target)), Click(Control::kCreate)};
}

// A packed file that must exist afterwards, with its entries in file order.
struct PackedFile {
  std::string name;
  std::vector<std::string> entries;
};
// A file that must exist afterwards with this content.
struct WrittenFile {
  std::string name;
  std::string content;
};

// What the window shows when the scenario is over.
struct Outcome {
  // The lines' final path components: a collected file's name, an entry name.
  std::vector<std::string> lines;
  std::string label;
  // Every modal window in the order it came up: "open" and "save" for the
  // file dialogs, "message: TEXT" and "error: TEXT" for the message dialog
  // and the error box, with the text as shown, "replace: NAME" for the
  // replace question about the file NAME.
  std::vector<std::string> shown;
  std::vector<PackedFile> packed = {};
  std::vector<WrittenFile> written = {};
  std::vector<std::string> absent = {};
  // The name that the last open dialog offered in its file-name field
  // (empty: none), for the views that have the dialog.
  std::optional<std::string> open_offered = std::nullopt;
  // The count label drawn as its whole caption, for the views that paint.
  bool label_whole = true;
};

struct Scenario {
  const char* name;
  std::vector<std::vector<Step>> steps;  // groups of steps, run in order
  Outcome outcome;
  // The program's arguments as typed, and the folder it starts in (relative
  // to the scenario's folder, with "/"; empty for that folder itself).
  std::vector<std::string> arguments = {};
  std::string start_in = {};
};
// A row prints as its name.
inline void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

// The sample files of every scenario, made in its folder before it starts:
// a.txt, b.txt, c.txt and n0.txt ... n9.txt at the top, packed/ab.tvk made
// from a.txt and b.txt, packed/CAPS.TVK made from c.txt,
// packed/nul_in_size.tvk, whose one entry "a" has the size text "1x", a NUL
// byte, "y", packed/names.tvk, whose entries are named "café.txt" in
// Windows-1252 and "日本.txt" in UTF-8, packed/refused.tvk with the entries
// "what?.txt" ("q"), a name Windows refuses, and "ok.txt" ("k"), and an empty
// folder dest/.
inline const std::vector<WrittenFile> kSamples = {
    {"a.txt", "alpha"}, {"b.txt", "bravo"}, {"c.txt", "charlie"}};
inline std::vector<std::string> Numbered(int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) names.push_back("n" + std::to_string(i) + ".txt");
  return names;
}

using C = Control;
using K = Key;

// clang-format off
inline const std::vector<Scenario> kScenarios = {
    {"OneFilePerOpen",
     {Open({"a.txt"}), Open({"b.txt"})},
     {{"a.txt", "b.txt"}, "Count: 2", {"open", "open"}, {}, {}, {}, "a.txt"}},
    {"SeveralFilesInOneOpen",
     {Open({"a.txt", "b.txt"}), Open({"c.txt"})},
     {{"a.txt", "b.txt", "c.txt"}, "Count: 3", {"open", "open"}}},
    {"OpenCancelled",
     {Open({})},
     {{}, "Count: 0", {"open"}}},
    // The Delete key takes the line out of what Create packs.
    {"DeleteTheFirstLineThenCreate",
     {Open({"a.txt"}), Open({"b.txt"}), Open({"c.txt"}), {ClickLine(0), Press(K::kDelete)},
      Create("out.tvk")},
     {{"b.txt", "c.txt"}, "Count: 2", {"open", "open", "open", "save", "message: Completed!"},
      {{"out.tvk", {"b.txt", "c.txt"}}}}},
    {"DeleteOnAShownEntryDoesNothing",
     {Open({"packed/ab.tvk"}), {ClickLine(0), Press(K::kDelete)}},
     {{"a.txt", "b.txt"}, "Count: 2", {"open"}}},
    {"ClearEmptiesTheList",
     {Open({"a.txt", "b.txt"}), {Click(C::kClear)}},
     {{}, "Count: 0", {"open"}}},
    {"CreateFromNothingIsRefusedWithoutADialog",
     {{Click(C::kCreate)}},
     {{}, "Count: 0", {"message: Can't create packed file from nothing!"}}},
    {"CreateCancelledWritesNothing",
     {Open({"a.txt"}), Create("")},
     {{"a.txt"}, "Count: 1", {"open", "save"}, {}, {}, {"out.tvk"}}},
    // The save dialog starts with the longer name; the shorter one typed
    // over it is the target.
    {"ASecondCreateWithAShorterName",
     {Open({"a.txt"}), Create("longtargetname.tvk"), Create("x.tvk")},
     {{"a.txt"}, "Count: 1",
      {"open", "save", "message: Completed!", "save", "message: Completed!"},
      {{"longtargetname.tvk", {"a.txt"}}, {"x.tvk", {"a.txt"}}}}},
    {"CountGrowsFromNineToTen",
     {Open(Numbered(0, 8)), Open({"n9.txt"})},
     {Numbered(0, 9), "Count: 10", {"open", "open"}}},
    // Names as their users saw them: Windows-1252 bytes read as such.
    {"StoredNamesShowAsTheNamesTheyStandFor",
     {Open({"packed/names.tvk"})},
     {{"caf\xC3\xA9.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"}, "Count: 2", {"open"}}},
    // A name the system refuses is written under a safe form, beside the
    // others, and the message says so.
#ifdef _WIN32
    {"ANameTheSystemRefusesIsUnpackedUnderASafeForm",
     {Open({"packed/refused.tvk"}), {Click(C::kCutAll)}},
     {{}, "Count: 0",
      {"open", "message: File extracted! Unpacked under other names: what?.txt as what_.txt"},
      {}, {{"packed/what_.txt", "q"}, {"packed/ok.txt", "k"}}}},
#else
    {"ANameTheSystemRefusesIsUnpackedUnderASafeForm",
     {Open({"packed/refused.tvk"}), {Click(C::kCutAll)}},
     {{}, "Count: 0", {"open", "message: File extracted!"}, {},
      {{"packed/what?.txt", "q"}, {"packed/ok.txt", "k"}}}},
#endif
    {"OpeningAPackedFileShowsItsEntries",
     {Open({"c.txt"}), Open({"packed/ab.tvk"})},
     {{"a.txt", "b.txt"}, "Count: 2", {"open", "open"}}},
    {"CutSelectedUnpacksTheLineBesideThePackedFile",
     {Open({"packed/ab.tvk"}), {ClickLine(1), Click(C::kCut)}},
     {{"a.txt", "b.txt"}, "Count: 2", {"open", "message: File extracted!"}, {},
      {{"packed/b.txt", "bravo"}}, {"packed/a.txt"}}},
    {"CutSelectedWithNoLineSelected",
     {Open({"packed/ab.tvk"}), {Click(C::kCut)}},
     {{"a.txt", "b.txt"}, "Count: 2", {"open", "message: Cant't unpack this!"}, {}, {},
      {"packed/a.txt", "packed/b.txt"}}},
    {"DoubleClickUnpacksTheLine",
     {Open({"packed/ab.tvk"}), {DoubleClickLine(0)}},
     {{"a.txt", "b.txt"}, "Count: 2", {"open", "message: File extracted!"}, {},
      {{"packed/a.txt", "alpha"}}, {"packed/b.txt"}}},
    {"CutAllUnpacksEveryEntryAndEmptiesTheList",
     {Open({"packed/ab.tvk"}), {Click(C::kCutAll)}},
     {{}, "Count: 0", {"open", "message: File extracted!"}, {},
      {{"packed/a.txt", "alpha"}, {"packed/b.txt", "bravo"}}}},
    {"CutAllWithNoPackedFileShown",
     {Open({"a.txt"}), {Click(C::kCutAll)}},
     {{"a.txt"}, "Count: 1", {"open", "message: Can't unpack this!"}}},
    // Entry names are packed from the target's folder, where they are not.
    {"CreateFromShownEntriesShowsTheFailure",
     {Open({"packed/ab.tvk"}), Create("packed/again.tvk")},
     {{"a.txt", "b.txt"}, "Count: 2", {"open", "save", "error: File not found."}, {}, {},
      {"packed/again.tvk"}}},
    // A dropped file is taken as if chosen in the open dialog, which offers
    // it next.
    {"ADropIsRememberedByTheOpenDialog",
     {Open({"a.txt"}), {Drop({"c.txt"})}, Open({})},
     {{"a.txt", "c.txt"}, "Count: 2", {"open", "open"}, {}, {}, {}, "c.txt"}},
    {"ADroppedPackedFileIsShown",
     {Open({"c.txt"}), {Drop({"packed/ab.tvk"})}},
     {{"a.txt", "b.txt"}, "Count: 2", {"open"}}},
    {"EnterOnASelectedLineUnpacksIt",
     {Open({"packed/ab.tvk"}), {ClickLine(1), Press(K::kEnter)}},
     {{"a.txt", "b.txt"}, "Count: 2", {"open", "message: File extracted!"}, {},
      {{"packed/b.txt", "bravo"}}, {"packed/a.txt"}}},
    {"EnterAndSpaceOnAFocusedButtonClickIt",
     {Open({"a.txt"}), {Focus(C::kCutAll), Press(K::kEnter)}, {Focus(C::kClear), Press(K::kSpace)}},
     {{}, "Count: 0", {"open", "message: Can't unpack this!"}}},
    {"CtrlOOpensCtrlSCreatesCtrlECutsAll",
     {{Focus(C::kList), AnswerOpen({"a.txt"}), Press(K::kCtrlO), AnswerSave("ctrl.tvk"),
       Press(K::kCtrlS), Press(K::kCtrlE)}},
     {{"a.txt"}, "Count: 1",
      {"open", "save", "message: Completed!", "message: Can't unpack this!"},
      {{"ctrl.tvk", {"a.txt"}}}}},
    {"TabFollowsTheDesignedOrder",
     {{Focus(C::kOpen), Press(K::kTab), ExpectFocus(C::kCreate), Press(K::kTab),
       ExpectFocus(C::kCut), Press(K::kTab), ExpectFocus(C::kList), Press(K::kTab),
       ExpectFocus(C::kCutAll), Press(K::kTab), ExpectFocus(C::kClear), Press(K::kTab),
       ExpectFocus(C::kRegistrate), Press(K::kTab), ExpectFocus(C::kUnregistrate), Press(K::kTab),
       ExpectFocus(C::kOpen)}},
     {{}, "Count: 0", {}}},
    {"ShiftTabGoesBack",
     {{Focus(C::kOpen), Press(K::kShiftTab), ExpectFocus(C::kUnregistrate), Press(K::kShiftTab),
       ExpectFocus(C::kRegistrate), Focus(C::kCutAll), Press(K::kShiftTab),
       ExpectFocus(C::kList)}},
     {{}, "Count: 0", {}}},
    // The focus stays on the control that ran the command, past its boxes.
    {"TheFocusStaysOnTheClickedButton",
     {Open({"a.txt"}), {ExpectFocus(C::kOpen)}, Create("f.tvk"), {ExpectFocus(C::kCreate)},
      {Click(C::kCut), ExpectFocus(C::kCut)}},
     {{"a.txt"}, "Count: 1",
      {"open", "save", "message: Completed!", "message: Cant't unpack this!"},
      {{"f.tvk", {"a.txt"}}}}},
    // Started in packed/ for the bare name ab.tvk: after a save dialog has
    // moved the working folder to dest/, the shown packed file is still the
    // one in packed/, and Cut all writes into dest/.
    {"ARelativeStartFileStaysTheSameFile",
     {Create("dest/again.tvk"), {Click(C::kCutAll)}},
     {{}, "Count: 0", {"save", "error: File not found.", "message: File extracted!"}, {},
      {{"dest/a.txt", "alpha"}, {"dest/b.txt", "bravo"}}, {"dest/again.tvk", "packed/a.txt"}},
     {"ab.tvk"}, "packed"},
    // A message may hold a NUL byte, as a size text quoted from a damaged
    // packed file does: the box shows the whole of it, the NUL escaped.
    {"AFailureShowsItsWholeMessage",
     {Open({"packed/nul_in_size.tvk"})},
     {{"a"}, "Count: 1", {"open", "error: '1x\\x00y' is not a valid integer value."}}},
    {"TheFocusStaysOnTheListAfterItsKeys",
     {Open({"packed/ab.tvk"}), {ClickLine(0), Press(K::kEnter), ExpectFocus(C::kList)}},
     {{"a.txt", "b.txt"}, "Count: 2", {"open", "message: File extracted!"}, {},
      {{"packed/a.txt", "alpha"}}}},
    // ".tvk" in any case is a packed file: as a start argument and in Open.
    {"AStartFileWithTheExtensionInCapitalsIsShown",
     {},
     {{"c.txt"}, "Count: 1", {}},
     {"packed/CAPS.TVK"}},
    {"APackedFileWithTheExtensionInCapitalsOpens",
     {Open({"a.txt"}), Create("UP.TVK"), Open({"UP.TVK"})},
     {{"a.txt"}, "Count: 1", {"open", "save", "message: Completed!", "open"},
      {{"UP.TVK", {"a.txt"}}}}},
    // An unpacking asks before it replaces a file of the user's, once per
    // file or once for all the rest of the command.
    {"CutAllAsksBeforeReplacingEachFile",
     {{MakeFile("packed/a.txt", "old a"), MakeFile("packed/b.txt", "old b")},
      Open({"packed/ab.tvk"}),
      {AnswerReplace(Reply::kReplace), AnswerReplace(Reply::kReplace), Click(C::kCutAll)}},
     {{}, "Count: 0", {"open", "replace: a.txt", "replace: b.txt", "message: File extracted!"},
      {}, {{"packed/a.txt", "alpha"}, {"packed/b.txt", "bravo"}},
      {"packed/a (2).txt", "packed/b (2).txt"}}},
    {"ReplaceForAllTheRestAsksOnce",
     {{MakeFile("packed/a.txt", "old a"), MakeFile("packed/b.txt", "old b")},
      Open({"packed/ab.tvk"}), {AnswerReplace(Reply::kReplace, true), Click(C::kCutAll)}},
     {{}, "Count: 0", {"open", "replace: a.txt", "message: File extracted!"}, {},
      {{"packed/a.txt", "alpha"}, {"packed/b.txt", "bravo"}}}},
    // Keep both writes the entry under the first free name beside the file.
    {"KeepBothWritesUnderAFreeName",
     {{MakeFile("packed/a.txt", "old a"), MakeFile("packed/b.txt", "old b"),
       MakeFile("packed/b (2).txt", "older b")},
      Open({"packed/ab.tvk"}),
      {AnswerReplace(Reply::kKeepBoth), AnswerReplace(Reply::kKeepBoth), Click(C::kCutAll)}},
     {{}, "Count: 0", {"open", "replace: a.txt", "replace: b.txt", "message: File extracted! Unpacked under other names: a.txt as a (2).txt; "
                               "b.txt as b (3).txt"},
      {}, {{"packed/a.txt", "old a"}, {"packed/a (2).txt", "alpha"}, {"packed/b.txt", "old b"},
           {"packed/b (2).txt", "older b"}, {"packed/b (3).txt", "bravo"}},
      {"packed/a (3).txt"}}},
    {"KeepBothForAllTheRestAsksOnce",
     {{MakeFile("packed/a.txt", "old a"), MakeFile("packed/b.txt", "old b")},
      Open({"packed/ab.tvk"}), {AnswerReplace(Reply::kKeepBoth, true), Click(C::kCutAll)}},
     {{}, "Count: 0", {"open", "replace: a.txt", "message: File extracted! Unpacked under other names: a.txt as a (2).txt; "
                               "b.txt as b (2).txt"}, {},
      {{"packed/a.txt", "old a"}, {"packed/a (2).txt", "alpha"}, {"packed/b.txt", "old b"},
       {"packed/b (2).txt", "bravo"}}}},
    // Skip keeps the user's file and goes on with the next entry.
    {"SkipKeepsTheFileAndGoesOn",
     {{MakeFile("packed/a.txt", "old a"), MakeFile("packed/b.txt", "old b")},
      Open({"packed/ab.tvk"}),
      {AnswerReplace(Reply::kSkip), AnswerReplace(Reply::kReplace), Click(C::kCutAll)}},
     {{}, "Count: 0", {"open", "replace: a.txt", "replace: b.txt", "message: File extracted!"},
      {}, {{"packed/a.txt", "old a"}, {"packed/b.txt", "bravo"}}, {"packed/a (2).txt"}}},
    {"SkipForAllTheRestAsksOnce",
     {{MakeFile("packed/a.txt", "old a"), MakeFile("packed/b.txt", "old b")},
      Open({"packed/ab.tvk"}), {AnswerReplace(Reply::kSkip, true), Click(C::kCutAll)}},
     {{}, "Count: 0", {"open", "replace: a.txt", "message: File extracted!"}, {},
      {{"packed/a.txt", "old a"}, {"packed/b.txt", "old b"}},
      {"packed/a (2).txt", "packed/b (2).txt"}}},
    // Only a name that is taken is asked about; Cancel there stops as the
    // progress dialog's Cancel does: the entries complete stay, no message,
    // and the packed file stays shown.
    {"CancelAtTheQuestionStopsTheUnpacking",
     {{MakeFile("packed/b.txt", "old b")}, Open({"packed/ab.tvk"}),
      {AnswerReplace(Reply::kCancel), Click(C::kCutAll)}},
     {{"a.txt", "b.txt"}, "Count: 2", {"open", "replace: b.txt"}, {},
      {{"packed/a.txt", "alpha"}, {"packed/b.txt", "old b"}}, {"packed/b (2).txt"}}},
    // Cut selected asks too, and "for all the rest" lasts one command.
    {"CutSelectedAsksAndForAllLastsOneCommand",
     {{MakeFile("packed/b.txt", "old b")}, Open({"packed/ab.tvk"}),
      {ClickLine(1), AnswerReplace(Reply::kSkip, true), Click(C::kCut)},
      {AnswerReplace(Reply::kReplace), Click(C::kCut)}},
     {{"a.txt", "b.txt"}, "Count: 2",
      {"open", "replace: b.txt", "message: File extracted!", "replace: b.txt",
       "message: File extracted!"},
      {}, {{"packed/b.txt", "bravo"}}, {"packed/a.txt", "packed/b (2).txt"}}},
};
// clang-format on

// What a view offers the table. Names given to it are full native paths.
class ViewDriver {
 public:
  virtual ~ViewDriver() = default;
  // Starts the window as a program started with `arguments` in the folder
  // `start_folder`.
  virtual void Start(const std::vector<std::string>& arguments,
                     const std::string& start_folder) = 0;
  // Queues the answer of the next open or save dialog: the chosen files,
  // or none for Cancel.
  virtual void AnswerOpen(const std::vector<std::string>& paths) = 0;
  virtual void AnswerSave(const std::string& path) = 0;
  virtual void Click(Control control) = 0;
  virtual void ClickLine(int line) = 0;
  virtual void DoubleClickLine(int line) = 0;
  virtual void Focus(Control control) = 0;
  virtual void Press(Key key) = 0;
  virtual void Drop(const std::vector<std::string>& paths) = 0;
  // Queues the answer of the next replace question.
  virtual void AnswerReplace(Reply reply, bool for_all) = 0;

  virtual std::vector<std::string> Lines() = 0;
  virtual std::string Label() = 0;
  virtual std::vector<std::string> Shown() = 0;
  // The view's own parts, which the stand-in does not have: the control
  // with the focus, the open dialog's offered name, whether the label is
  // drawn showing its whole caption.
  virtual std::optional<std::string> Focused() { return std::nullopt; }
  virtual std::optional<std::string> OpenOffered() { return std::nullopt; }
  virtual std::optional<bool> LabelWhole() { return std::nullopt; }
};

inline std::string NativePath(const fs::path& root, const std::string& name) {
  return (root / fs::path(name)).make_preferred().string();
}

inline std::string FinalComponent(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? path : path.substr(at + 1);
}

inline std::string ContentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void MakeSamples(const fs::path& root) {
  for (const WrittenFile& sample : kSamples)
    std::ofstream(root / sample.name, std::ios::binary) << sample.content;
  for (const std::string& name : Numbered(0, 9))
    std::ofstream(root / name, std::ios::binary) << name;
  fs::create_directories(root / "packed");
  fs::create_directories(root / "dest");
  PackList({NativePath(root, "a.txt"), NativePath(root, "b.txt")},
           NativePath(root, "packed/ab.tvk"));
  PackList({NativePath(root, "c.txt")}, NativePath(root, "packed/CAPS.TVK"));
  std::ofstream(root / "packed" / "nul_in_size.tvk", std::ios::binary)
      << std::string("\x01\x06") + "a\\1x" + '\0' + "y";
  std::ofstream(root / "packed" / "refused.tvk", std::ios::binary)
      << std::string("\x02\x0B\x08") + "what?.txt\\1q" + "ok.txt\\1k";
  std::ofstream(root / "packed" / "names.tvk", std::ios::binary)
      << std::string("\x02\x0A\x0C") + "caf\xE9.txt\\0" + "\xE6\x97\xA5\xE6\x9C\xAC.txt\\0";
}

class EntryNames final : public ListingListener {
 public:
  void ReportEntryCount(std::uint8_t) override {}
  void ReportEntryName(const std::string& name) override { names.push_back(name); }
  void ReportListingFinished(std::uint8_t) override {}
  std::vector<std::string> names;
};

// Runs the scenario against the view in `root`, which holds the samples.
inline void RunScenario(ViewDriver& view, const fs::path& root, const Scenario& scenario) {
  const auto paths = [&](const std::vector<std::string>& names) {
    std::vector<std::string> full;
    for (const std::string& name : names) full.push_back(NativePath(root, name));
    return full;
  };
  view.Start(scenario.arguments,
             scenario.start_in.empty() ? root.string() : NativePath(root, scenario.start_in));
  int number = 0;
  for (const std::vector<Step>& group : scenario.steps) {
    for (const Step& step : group) {
      SCOPED_TRACE("step " + std::to_string(++number));
      switch (step.kind) {
        case Step::Kind::kAnswerOpen:
          view.AnswerOpen(paths(step.files));
          break;
        case Step::Kind::kAnswerSave:
          view.AnswerSave(step.files.front().empty() ? "" : NativePath(root, step.files.front()));
          break;
        case Step::Kind::kClick:
          view.Click(step.control);
          break;
        case Step::Kind::kClickLine:
          view.ClickLine(step.line);
          break;
        case Step::Kind::kDoubleClickLine:
          view.DoubleClickLine(step.line);
          break;
        case Step::Kind::kFocus:
          view.Focus(step.control);
          break;
        case Step::Kind::kPress:
          view.Press(step.key);
          break;
        case Step::Kind::kDrop:
          view.Drop(paths(step.files));
          break;
        case Step::Kind::kAnswerReplace:
          view.AnswerReplace(step.reply, step.for_all);
          break;
        case Step::Kind::kMakeFile:
          std::ofstream(root / step.files.at(0), std::ios::binary) << step.files.at(1);
          break;
        case Step::Kind::kExpectFocus:
          if (const std::optional<std::string> focused = view.Focused()) {
            EXPECT_EQ(*focused, NameOf(step.control));
          }
          break;
      }
    }
  }

  const Outcome& expected = scenario.outcome;
  std::vector<std::string> lines;
  for (const std::string& line : view.Lines()) lines.push_back(FinalComponent(line));
  EXPECT_EQ(lines, expected.lines);
  EXPECT_EQ(view.Label(), expected.label);
  EXPECT_EQ(view.Shown(), expected.shown);
  for (const PackedFile& packed : expected.packed) {
    EntryNames listing;
    EXPECT_NO_THROW(ListPackedFile(NativePath(root, packed.name), listing)) << packed.name;
    EXPECT_EQ(listing.names, packed.entries) << packed.name;
  }
  for (const WrittenFile& file : expected.written) {
    EXPECT_TRUE(fs::exists(root / file.name)) << file.name;
    EXPECT_EQ(ContentOf(root / file.name), file.content) << file.name;
  }
  for (const std::string& name : expected.absent) EXPECT_FALSE(fs::exists(root / name)) << name;
  if (expected.open_offered) {
    if (const std::optional<std::string> offered = view.OpenOffered()) {
      EXPECT_EQ(FinalComponent(*offered), *expected.open_offered);
    }
  }
  if (const std::optional<bool> whole = view.LabelWhole()) {
    EXPECT_EQ(*whole, expected.label_whole) << "the label shows its caption cut off";
  }
}

// The rows' names for a parameterised suite.
inline std::string RowName(const ::testing::TestParamInfo<Scenario>& row) {
  return row.param.name;
}

}  // namespace tarvok::ui::behaviour
