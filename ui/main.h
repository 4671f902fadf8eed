// The main window's state and commands, free of any window toolkit. The
// window itself is reached only through WindowPort, so the whole logic runs
// without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/packed_file.h"
#include "shell/association.h"
#include "ui/job.h"

namespace tarvok::ui {

// The question of an unpacking that meets a file at an entry's output name.
struct ReplaceQuestion {
  std::string entry;  // the entry's name as stored
  std::string file;   // the path of the file that stands at its output name
};
enum class ReplaceChoice { kReplace, kKeepBoth, kSkip, kCancel };
struct ReplaceAnswer {
  ReplaceChoice choice = ReplaceChoice::kCancel;
  // The same for every later file of the same command that is met so.
  bool for_all_the_rest = false;
};

// The replace question's words, the same in every view: the lines of its
// text, naming the file and its folder (each line shown escaped, as a line
// of the list is), the captions of its four buttons in their order (Replace,
// Keep both, Skip, Cancel) and of its "for all the rest" box.
std::vector<std::string> ReplaceQuestionLines(const ReplaceQuestion& question);
inline constexpr const char* kReplaceButtonCaptions[] = {"Replace", "Keep both", "Skip", "Cancel"};
inline constexpr const char* kForAllTheRestCaption = "Do the same for all the rest";

// What the commands use of the window. List lines are byte strings, exactly
// the bytes of a path or an entry name.
class WindowPort : public GuiThread {
 public:
  // ListBox1.
  virtual int LineCount() const = 0;
  virtual std::string Line(int index) const = 0;
  virtual void AppendLine(const std::string& line) = 0;
  virtual void RemoveLine(int index) = 0;
  virtual void ClearLines() = 0;
  // The selected line's 0-based index, or -1 when none is selected.
  virtual int SelectedIndex() const = 0;

  // Label1.
  virtual void SetLabelCaption(const std::string& caption) = 0;

  // OpenDialog1 and SaveDialog1, run modally: true with the chosen files'
  // full paths (OpenDialog1: one or more, in the dialog's order) or file's
  // full path when the user accepts, false when the user cancels.
  virtual bool RunOpenDialog(std::vector<std::string>& paths) = 0;
  virtual bool RunSaveDialog(std::string& path) = 0;

  // The message dialog; returns once the user has closed it.
  virtual void ShowMessage(const std::string& text) = 0;

  // The replace question, asked while a job waits for its answer: shows it
  // over the window and returns at once. WaitForJob serves the window
  // meanwhile, which takes no other input. Once the user answers (Cancel,
  // Esc and the close box answer kCancel), the question goes and `answered`
  // is called with the answer, once, on the GUI thread.
  virtual void AskReplace(const ReplaceQuestion& question,
                          std::function<void(const ReplaceAnswer&)> answered) = 0;
  // Takes the question down unanswered: `answered` is never called.
  virtual void CloseReplaceQuestion() = 0;

  // The process: its arguments (without the program's name), the full path
  // of its executable file, and the folder it was started in.
  virtual std::vector<std::string> CommandLineArguments() const = 0;
  virtual std::string ExecutablePath() const = 0;
  virtual std::string StartFolder() const = 0;
  // Makes `folder` the process's current working directory, as an accepted
  // file dialog moves it; false when the system refuses. The window keeps
  // its own working folder (Tfrm_main::WorkingFolder) and never reads the
  // process's back.
  virtual bool FollowWorkingFolder(const std::string& folder) = 0;

  // Runs one step of a command under the application's failure handler: a
  // failure escaping it is shown in the error box, and the command goes on.
  virtual void RunStep(const std::function<void()>& step) = 0;

  // Serves the window's events on the GUI thread until `job` has stopped
  // (Job::Watch). Meanwhile the window repaints and can be moved; once the
  // job has run for half a second a modal progress dialog shows its progress
  // and offers Cancel (Job::Cancel).
  virtual void WaitForJob(Job& job) = 0;
};

using RegistryOpener = std::function<std::unique_ptr<shell::RegistryKeys>()>;

// Create's refusal of a list that one packed file cannot hold.
inline constexpr const char* kTooManyLinesMessage =
    "Can't pack more than 255 files into one packed file!";

// A drop's refusal of the folders it holds, said once per drop.
inline constexpr const char* kFolderDropMessage =
    "Can't pack a folder: a packed file holds files only!";

// Whether a path names a packed file: its extension is ".tvk" in any case of
// its letters (".TVK", ".Tvk").
bool IsPackedFilePath(const std::string& path);

// The window's caption: the shown packed file's name (the last part of its
// path) before the application title, "photos.tvk — Tarvok", and the title
// alone while no packed file is shown (an empty path).
std::string WindowCaption(const std::string& packed_file_path);

class Tfrm_main {
 public:
  Tfrm_main(WindowPort& window, RegistryOpener open_registry);

  void FormCreate();
  void bt_openClick();
  void bt_createClick();
  void bt_cutClick();
  void ListBox1DblClick();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  // The Delete key on the list: a collected line leaves the collection.
  void ListBox1DeleteKey();
  // A drag of the list line at `index` out of the window: the file it
  // carries, a collected line's own file or, with a packed file shown, the
  // line's entry unpacked into a fresh folder that `new_folder` makes.
  // Empty when the line carries nothing.
  std::string ListBox1StartDrag(int index, const std::function<std::string()>& new_folder);

  // The commands of an entry's context menu. Each one writes into the
  // folder it is given and leaves the working directory and the list as
  // they are; none does anything unless the line at `index` is an entry of
  // a shown packed file (IsEntryLine).
  bool IsEntryLine(int index) const;
  // "Open": the entry unpacked alone into a fresh folder that `new_folder`
  // makes; the path of the copy, or empty when the line is no entry.
  std::string OpenEntryCopy(int index, const std::function<std::string()>& new_folder);
  // "Unpack to...": the entry unpacked into `folder`.
  void UnpackEntryTo(int index, const std::string& folder);
  // "Unpack all to...": every entry unpacked into `folder`.
  void UnpackAllTo(const std::string& folder);

  // A file accepted in a file dialog or dropped: its folder becomes the
  // working folder, and the process's working directory follows.
  void TakeFolderOf(const std::string& file_path);
  // A file chosen as in the open dialog (the dialog itself, or a drop, each
  // after TakeFolderOf).
  void OpenChosenFile(const std::string& path);
  // Several files chosen at once, opened in turn as if chosen one by one:
  // a failure shows the error box and the next file follows.
  void OpenChosenFiles(const std::vector<std::string>& paths);

  // One command at a time. Runs `command` (a handler, with the view's
  // failure handling around it) unless a command or a job is running: then
  // it is refused and RunCommand answers false. So no click, drop, shortcut
  // or queued call ever runs inside another command.
  bool RunCommand(const std::function<void()>& command);
  bool IsBusy() const { return command_running_ || running_job_ != nullptr; }
  // The user asks to close the window. True when it may close now. While a
  // command runs, false: its job is cancelled as by Cancel, the command ends
  // silently, and the view closes the window once RunCommand has returned
  // (IsClosePending).
  bool AskToClose();
  bool IsClosePending() const { return close_pending_; }

  const std::string& PackedFilePath() const { return packed_file_path_; }
  std::int32_t FileCount() const { return file_count_; }
  const std::string& ExePath() const { return exe_path_; }
  // Where unpacked files go and where Create takes relative lines from: the
  // start folder, then the folder of the file accepted last in a file dialog
  // or dropped.
  const std::string& WorkingFolder() const { return working_folder_; }
  // Whether the process's working directory followed the working folder the
  // last time it moved (false when the system refused).
  bool WorkingDirectoryFollows() const { return working_directory_follows_; }

 private:
  // The window as the listener of ListPackedFile.
  class Listing final : public ListingListener {
   public:
    explicit Listing(Tfrm_main& form) : form_(form) {}
    void ReportEntryCount(std::uint8_t count) override;
    void ReportEntryName(const std::string& name) override;
    void ReportListingFinished(std::uint8_t count) override;

   private:
    Tfrm_main& form_;
  };

  // PackedFilePath := `path`, the file it names found in the working folder
  // now, once and for all.
  void ShowPackedFile(const std::string& path);
  // PackedFilePath is set and passes the packed-file test.
  bool IsPackedFileShown() const;
  // Lists PackedFilePath into the emptied list, the window as listener.
  void ListShownPackedFile();
  // Runs engine work on a worker thread while the window is served; its
  // failure leaves here, on the GUI thread. A close asked for meanwhile ends
  // the command with EAbort.
  void RunJob(const Job::Work& work);
  // Unpacking into a folder that the user may already hold files in, as
  // RunJob: `unpack` gets the job's monitor with the replace question added.
  // A question still up when the job stops goes with it.
  void RunUnpackJob(const std::function<void(const JobMonitor& monitor)>& unpack);
  // No packed file shown, empty list, "Count: 0".
  void ResetState();
  // A fresh registry accessor for one command.
  std::unique_ptr<shell::RegistryKeys> OpenRegistry();

  WindowPort& window_;
  RegistryOpener open_registry_;
  Listing listing_{*this};
  std::string packed_file_path_;
  // The file that PackedFilePath named when it was set, whatever the working
  // folder has become since: the one the engine reads.
  std::string packed_file_location_;
  std::string working_folder_;
  bool working_directory_follows_ = true;
  std::int32_t file_count_ = 0;
  std::string exe_path_;
  bool command_running_ = false;
  Job* running_job_ = nullptr;
  bool close_pending_ = false;
  bool question_up_ = false;
};

}  // namespace tarvok::ui
