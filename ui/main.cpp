#include "ui/main.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/path_rules.h"
#include "engine/stored_names.h"
#include "ui/layout.h"

namespace tarvok::ui {
namespace {

constexpr const char* kPackedFileExtension = ".tvk";

std::string CountCaption(long long count) {
  return "Count: " + std::to_string(count);
}

// The entries that an unpacking wrote under another name than their own
// (names the system refuses), told from the worker thread.
class RenamedEntries {
 public:
  // The job's monitor, telling this of each renamed entry as well.
  JobMonitor Watching(const JobMonitor& monitor) {
    JobMonitor watching = monitor;
    watching.renamed = [this](const std::string& entry, const std::string& output) {
      const std::lock_guard<std::mutex> held(lock_);
      lines_.push_back(stored_names::Decoded(entry) + " as " + output);
    };
    return watching;
  }
  // "File extracted!", and the renamed entries after it, in one line, which
  // the views show as they show every text, with nothing in it acting.
  std::string Message() {
    const std::lock_guard<std::mutex> held(lock_);
    std::string text = "File extracted!";
    for (std::size_t i = 0; i < lines_.size(); ++i)
      text += (i == 0 ? " Unpacked under other names: " : "; ") + lines_[i];
    return text;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

// The listing's notifications, made on the worker thread, handed to the
// listener on the GUI thread in their order.
class ListingRelay final : public ListingListener {
 public:
  ListingRelay(Job& job, ListingListener& listener) : job_(job), listener_(listener) {}
  void ReportEntryCount(std::uint8_t count) override {
    job_.SendToGui([&listener = listener_, count] { listener.ReportEntryCount(count); });
  }
  void ReportEntryName(const std::string& name) override {
    job_.SendToGui([&listener = listener_, name] { listener.ReportEntryName(name); });
  }
  void ReportListingFinished(std::uint8_t count) override {
    job_.SendToGui([&listener = listener_, count] { listener.ReportListingFinished(count); });
  }

 private:
  Job& job_;
  ListingListener& listener_;
};

// The list lines in list order, read at the moment of the call.
std::vector<std::string> ReadLines(const WindowPort& window) {
  std::vector<std::string> lines;
  const int count = window.LineCount();
  lines.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (int i = 0; i < count; ++i) lines.push_back(window.Line(i));
  return lines;
}

}  // namespace

bool IsPackedFilePath(const std::string& path) {
  // The extension is the final component's text from its last "." on, in
  // any case: Windows and FAT sticks leave names such as PHOTOS.TVK.
  const std::string name = EntryNameOf(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string_view extension = kPackedFileExtension;
  if (name.size() - dot != extension.size()) return false;
  for (std::size_t k = 0; k < extension.size(); ++k) {
    const char c = name[dot + k];
    const char small = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (small != extension[k]) return false;
  }
  return true;
}

std::vector<std::string> ReplaceQuestionLines(const ReplaceQuestion& question) {
  return {"A file named \"" + path_rules::FinalComponent(question.file) +
              "\" is already in the folder \"" + path_rules::FolderPart(question.file) + "\".",
          "Replace it with the one from the packed file?"};
}

Tfrm_main::Tfrm_main(WindowPort& window, RegistryOpener open_registry)
    : window_(window), open_registry_(std::move(open_registry)) {}

void Tfrm_main::FormCreate() {
  window_.SetLabelCaption(CountCaption(0));
  file_count_ = 0;
  packed_file_path_.clear();
  packed_file_location_.clear();
  exe_path_ = window_.ExecutablePath();
  working_folder_ = window_.StartFolder();
  working_directory_follows_ = true;

  // Only the first argument counts, and only when it names a packed file. A
  // relative one names a file in the start folder.
  const std::vector<std::string> arguments = window_.CommandLineArguments();
  if (arguments.empty() || !IsPackedFilePath(arguments.front())) return;
  ShowPackedFile(arguments.front());
  window_.ClearLines();
  ListShownPackedFile();
}

void Tfrm_main::bt_openClick() {
  std::vector<std::string> paths;
  if (!window_.RunOpenDialog(paths)) return;
  // The files of one choice share a folder.
  TakeFolderOf(paths.back());
  OpenChosenFiles(paths);
}

void Tfrm_main::TakeFolderOf(const std::string& file_path) {
  const std::string folder = path_rules::InFolder(
      working_folder_, file_path.substr(0, path_rules::FinalComponentStart(file_path)));
  // A bare name is a file in the working folder, which stays.
  if (folder.empty()) return;
  working_folder_ = folder;
  // The process's working directory follows, as the platform's dialogs move
  // it. Every command is given the working folder, so a move that the system
  // refuses changes nothing the window does.
  working_directory_follows_ = window_.FollowWorkingFolder(folder);
}

void Tfrm_main::OpenChosenFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (close_pending_) return;
    window_.RunStep([&] { OpenChosenFile(path); });
  }
}

void Tfrm_main::OpenChosenFile(const std::string& path) {
  if (IsPackedFilePath(path)) {
    // FileCount stays as it was until the listing has finished.
    ShowPackedFile(path);
    window_.ClearLines();
    ListShownPackedFile();
    return;
  }
  if (!packed_file_path_.empty()) {
    // An ordinary file after a packed one starts a new collection.
    window_.ClearLines();
    file_count_ = 0;
    packed_file_path_.clear();
    packed_file_location_.clear();
  }
  ++file_count_;
  window_.SetLabelCaption(CountCaption(file_count_));
  window_.AppendLine(path);
}

void Tfrm_main::bt_createClick() {
  if (window_.LineCount() == 0) {
    window_.ShowMessage("Can't create packed file from nothing!");
    return;
  }
  // One packed file holds kMaxEntries entries at most; refused before the
  // user is asked for a target.
  if (window_.LineCount() > kMaxEntries) {
    window_.ShowMessage(kTooManyLinesMessage);
    return;
  }
  std::string target;
  if (!window_.RunSaveDialog(target)) return;
  target = path_rules::InFolder(working_folder_, target);
  TakeFolderOf(target);
  // The lines as they stand after the dialog; relative ones, such as the
  // entry names of a shown packed file, are taken in the target's folder.
  const std::vector<std::string> lines = ReadLines(window_);
  const std::string folder = working_folder_;
  RunJob([&](Job& job) { PackList(lines, target, job.monitor(), folder); });
  window_.ShowMessage("Completed!");
}

void Tfrm_main::bt_cutClick() {
  const int selected = window_.SelectedIndex();
  if (!IsPackedFileShown() || selected < 0) {
    // "Cant't", not "Can't": the program's own text, spelt as users and
    // their scripts have always read it; Cut all's says "Can't".
    window_.ShowMessage("Cant't unpack this!");
    return;
  }
  const std::string packed_path = packed_file_location_;
  const std::string folder = working_folder_;
  RenamedEntries renamed;
  RunUnpackJob([&](const JobMonitor& monitor) {
    UnpackEntry(packed_path, selected + 1, renamed.Watching(monitor), folder);
  });
  window_.ShowMessage(renamed.Message());
}

void Tfrm_main::ListBox1DblClick() {
  bt_cutClick();
}

void Tfrm_main::Button1Click() {
  if (!IsPackedFileShown()) {
    window_.ShowMessage("Can't unpack this!");
    return;
  }
  const std::string packed_path = packed_file_location_;
  const std::string folder = working_folder_;
  RenamedEntries renamed;
  RunUnpackJob([&](const JobMonitor& monitor) {
    UnpackAll(packed_path, renamed.Watching(monitor), folder);
  });
  // The entry names stay in the list while the message is shown.
  window_.ShowMessage(renamed.Message());
  ResetState();
}

void Tfrm_main::Button2Click() {
  ResetState();
}

void Tfrm_main::Button3Click() {
  std::string message;
  {
    const std::unique_ptr<shell::RegistryKeys> keys = OpenRegistry();
    message = shell::Registrate(*keys, exe_path_);
  }
  window_.ShowMessage(message);
}

void Tfrm_main::Button4Click() {
  std::string message;
  {
    const std::unique_ptr<shell::RegistryKeys> keys = OpenRegistry();
    message = shell::Unregistrate(*keys);
  }
  window_.ShowMessage(message);
}

void Tfrm_main::ListBox1DeleteKey() {
  const int selected = window_.SelectedIndex();
  if (!packed_file_path_.empty() || selected < 0 || selected >= window_.LineCount()) return;
  window_.RemoveLine(selected);
  --file_count_;
  window_.SetLabelCaption(CountCaption(file_count_));
}

std::string Tfrm_main::ListBox1StartDrag(int index,
                                         const std::function<std::string()>& new_folder) {
  if (index < 0 || index >= window_.LineCount()) return {};
  const std::string line = window_.Line(index);
  if (packed_file_path_.empty()) return line;
  if (!IsPackedFileShown()) return {};
  // The line at index i is the entry at position i + 1.
  const std::string packed_path = packed_file_location_;
  const std::string folder = new_folder();
  RunJob([&](Job& job) { UnpackEntry(packed_path, index + 1, job.monitor(), folder); });
  return folder + "/" + OutputNameOf(line);
}

bool Tfrm_main::IsEntryLine(int index) const {
  return IsPackedFileShown() && index >= 0 && index < window_.LineCount();
}

std::string Tfrm_main::OpenEntryCopy(int index, const std::function<std::string()>& new_folder) {
  if (!IsEntryLine(index)) return {};
  const std::string line = window_.Line(index);
  const std::string packed_path = packed_file_location_;
  const std::string folder = new_folder();
  RunJob([&](Job& job) { UnpackEntry(packed_path, index + 1, job.monitor(), folder); });
  return folder + "/" + OutputNameOf(line);
}

void Tfrm_main::UnpackEntryTo(int index, const std::string& folder) {
  // An empty folder would be the working directory, which these never touch.
  if (!IsEntryLine(index) || folder.empty()) return;
  const std::string packed_path = packed_file_location_;
  RenamedEntries renamed;
  RunUnpackJob([&](const JobMonitor& monitor) {
    UnpackEntry(packed_path, index + 1, renamed.Watching(monitor), folder);
  });
  window_.ShowMessage(renamed.Message());
}

void Tfrm_main::UnpackAllTo(const std::string& folder) {
  if (!IsPackedFileShown() || folder.empty()) return;
  const std::string packed_path = packed_file_location_;
  RenamedEntries renamed;
  RunUnpackJob([&](const JobMonitor& monitor) {
    UnpackAll(packed_path, renamed.Watching(monitor), folder);
  });
  window_.ShowMessage(renamed.Message());
}

void Tfrm_main::Listing::ReportEntryCount(std::uint8_t count) {
  form_.window_.SetLabelCaption(CountCaption(count));
}

// The list shows the name the stored one stands for (engine/stored_names.h).
void Tfrm_main::Listing::ReportEntryName(const std::string& name) {
  form_.window_.AppendLine(stored_names::Decoded(name));
}

void Tfrm_main::Listing::ReportListingFinished(std::uint8_t count) {
  form_.file_count_ = count;
}

void Tfrm_main::ShowPackedFile(const std::string& path) {
  packed_file_path_ = path;
  packed_file_location_ = path_rules::InFolder(working_folder_, path);
}

bool Tfrm_main::IsPackedFileShown() const {
  return !packed_file_path_.empty() && IsPackedFilePath(packed_file_path_);
}

void Tfrm_main::ListShownPackedFile() {
  const std::string packed_path = packed_file_location_;
  RunJob([&](Job& job) {
    ListingRelay relay(job, listing_);
    ListPackedFile(packed_path, relay, job.monitor());
  });
}

void Tfrm_main::RunJob(const Job::Work& work) {
  Job job(window_, work);
  running_job_ = &job;
  struct Done {
    Job*& running;
    ~Done() { running = nullptr; }
  } done{running_job_};
  window_.WaitForJob(job);
  if (!close_pending_) {
    job.Finish();
    return;
  }
  // The window is closing: whatever the work did, the command ends silently.
  try {
    job.Finish();
  } catch (...) {
  }
  throw EAbort();
}

void Tfrm_main::RunUnpackJob(const std::function<void(const JobMonitor& monitor)>& unpack) {
  struct QuestionTakenDown {
    Tfrm_main& form;
    ~QuestionTakenDown() {
      if (!form.question_up_) return;
      form.question_up_ = false;
      form.window_.CloseReplaceQuestion();
    }
  } taken_down{*this};
  RunJob([&](Job& job) {
    // The worker's alone: what "for all the rest" chose for this command.
    std::optional<ExistingOutput> for_all;
    JobMonitor monitor = job.monitor();
    monitor.existing = [&](const std::string& entry, const std::string& file) {
      if (for_all) return *for_all;
      const auto answer = std::make_shared<ReplaceAnswer>();
      // Asked on the GUI thread; the work waits for the answer, and a
      // cancel meanwhile (the progress dialog's, a close of the window)
      // ends the wait with EAbort.
      job.AwaitReply(
          [this, question = ReplaceQuestion{entry, file}, answer](std::function<void()> reply) {
            question_up_ = true;
            window_.AskReplace(question, [this, answer, reply](const ReplaceAnswer& given) {
              question_up_ = false;
              *answer = given;
              if (given.choice == ReplaceChoice::kCancel && running_job_ != nullptr)
                running_job_->Cancel();
              reply();
            });
          });
      ExistingOutput choice = ExistingOutput::kReplace;
      switch (answer->choice) {
        case ReplaceChoice::kCancel:
          throw EAbort();
        case ReplaceChoice::kReplace:
          break;
        case ReplaceChoice::kKeepBoth:
          choice = ExistingOutput::kKeepBoth;
          break;
        case ReplaceChoice::kSkip:
          choice = ExistingOutput::kSkip;
          break;
      }
      if (answer->for_all_the_rest) for_all = choice;
      return choice;
    };
    unpack(monitor);
  });
}

bool Tfrm_main::RunCommand(const std::function<void()>& command) {
  if (IsBusy()) return false;
  command_running_ = true;
  struct Done {
    bool& running;
    ~Done() { running = false; }
  } done{command_running_};
  command();
  return true;
}

std::string WindowCaption(const std::string& packed_file_path) {
  const std::string title = layout::kCaption;
  if (packed_file_path.empty()) return title;
  // An em dash, in UTF-8.
  return path_rules::FinalComponent(packed_file_path) + " \xE2\x80\x94 " + title;
}

bool Tfrm_main::AskToClose() {
  if (!IsBusy()) {
    close_pending_ = false;
    return true;
  }
  close_pending_ = true;
  if (running_job_ != nullptr) running_job_->Cancel();
  return false;
}

void Tfrm_main::ResetState() {
  packed_file_path_.clear();
  packed_file_location_.clear();
  window_.ClearLines();
  file_count_ = 0;
  window_.SetLabelCaption(CountCaption(0));
}

std::unique_ptr<shell::RegistryKeys> Tfrm_main::OpenRegistry() {
  std::unique_ptr<shell::RegistryKeys> keys = open_registry_ ? open_registry_() : nullptr;
  if (!keys) throw ERegistryException("The file-type registry cannot be opened");
  return keys;
}

}  // namespace tarvok::ui
