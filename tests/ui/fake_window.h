// Stand-ins for the window and the registry, so that Tfrm_main runs headless.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/main.h"

namespace tarvok::ui::testing {

// A window whose controls are plain members. Dialog answers are queued by
// the test: a path accepts, std::nullopt cancels; an empty queue cancels.
class FakeWindow : public WindowPort {
 public:
  int LineCount() const override { return static_cast<int>(lines.size()); }
  std::string Line(int index) const override { return lines.at(static_cast<std::size_t>(index)); }
  void AppendLine(const std::string& line) override { lines.push_back(line); }
  void RemoveLine(int index) override {
    lines.erase(lines.begin() + index);
    if (selected == index) selected = -1;
    if (selected > index) --selected;
  }
  void ClearLines() override {
    lines.clear();
    selected = -1;
  }
  int SelectedIndex() const override { return selected; }
  void SetLabelCaption(const std::string& caption) override { label = caption; }

  bool RunOpenDialog(std::string& path) override {
    ++open_runs;
    return Answer(open_answers, path);
  }
  bool RunSaveDialog(std::string& path) override {
    ++save_runs;
    return Answer(save_answers, path);
  }

  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    lines_at_message.push_back(lines);
    if (on_message) on_message();
  }

  std::vector<std::string> CommandLineArguments() const override { return arguments; }
  std::string ExecutablePath() const override { return executable; }

  void RunJob(const std::function<void(const JobMonitor&)>& work) override {
    ++jobs;
    JobMonitor monitor;
    monitor.report = [this](const std::string&, std::uint64_t, std::uint64_t) { ++reports; };
    monitor.cancelled = [this] { return cancel_jobs; };
    work(monitor);
  }

  std::vector<std::string> lines;
  int selected = -1;
  std::string label = "Count:";
  std::vector<std::string> messages;
  // The list as it stood while each message was shown.
  std::vector<std::vector<std::string>> lines_at_message;
  // Called while each message is shown.
  std::function<void()> on_message;
  std::deque<std::optional<std::string>> open_answers;
  std::deque<std::optional<std::string>> save_answers;
  int open_runs = 0;
  int save_runs = 0;
  std::vector<std::string> arguments;
  std::string executable = "/opt/tarvok/bin/tarvok";
  int jobs = 0;
  int reports = 0;
  bool cancel_jobs = false;

 private:
  static bool Answer(std::deque<std::optional<std::string>>& answers, std::string& path) {
    if (answers.empty()) return false;
    const std::optional<std::string> answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    path = *answer;
    return true;
  }
};

// The registry content shared by every accessor of one test.
struct RegistryStore {
  std::map<std::string, std::optional<std::string>> keys;  // key path -> default value
  bool refuse_writes = false;
  int accessors_opened = 0;
  int accessors_alive = 0;
  bool key_left_open = false;
};

// One accessor over a RegistryStore, as a command creates and releases it.
class FakeRegistry : public shell::RegistryKeys {
 public:
  explicit FakeRegistry(std::shared_ptr<RegistryStore> store) : store_(std::move(store)) {
    ++store_->accessors_opened;
    ++store_->accessors_alive;
  }
  ~FakeRegistry() override {
    if (!open_key_.empty()) store_->key_left_open = true;
    --store_->accessors_alive;
  }

  bool OpenKey(const std::string& key_path) override {
    // Every key on the path exists afterwards.
    for (std::size_t end = key_path.find('\\'); end != std::string::npos;
         end = key_path.find('\\', end + 1))
      store_->keys.try_emplace(key_path.substr(0, end));
    store_->keys.try_emplace(key_path);
    open_key_ = key_path;
    return true;
  }
  void WriteDefaultValue(const std::string& text) override {
    if (store_->refuse_writes) throw ERegistryException("Failed to set data for ''");
    store_->keys.at(open_key_) = text;
  }
  void CloseKey() override { open_key_.clear(); }
  shell::DeleteResult DeleteKeyTree(const std::string& key_path) override {
    if (!store_->keys.contains(key_path)) return shell::DeleteResult::kAbsent;
    const std::string below = key_path + "\\";
    std::erase_if(store_->keys, [&](const auto& key) {
      return key.first == key_path || key.first.starts_with(below);
    });
    return shell::DeleteResult::kRemoved;
  }

 private:
  std::shared_ptr<RegistryStore> store_;
  std::string open_key_;
};

inline RegistryOpener OpenerOf(const std::shared_ptr<RegistryStore>& store) {
  return [store] { return std::make_unique<FakeRegistry>(store); };
}

}  // namespace tarvok::ui::testing
