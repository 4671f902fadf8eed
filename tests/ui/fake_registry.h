// A registry of file types in memory, for the window's tests: the keys with
// their default values, kept in a store that every accessor of one test
// shares, and refusals that the test sets up.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/association.h"
#include "ui/main.h"

namespace tarvok::ui::testing {

// The registry content shared by every accessor of one test.
struct RegistryStore {
  std::map<std::string, std::optional<std::string>> keys;  // key path -> default value
  // Keys that cannot be opened or created (nor any key below them), whose
  // default value cannot be set, or that cannot be removed.
  std::set<std::string> unopenable;
  std::set<std::string> unwritable;
  std::set<std::string> undeletable;
  // The registry's reason for a key that cannot be removed; none when empty.
  std::string removal_cause;
  // Every key path given to OpenKey, in order, opened or not.
  std::vector<std::string> open_requests;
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
    store_->open_requests.push_back(key_path);
    // The key and every key on its path, outermost first.
    std::vector<std::string> path;
    for (std::size_t end = key_path.find('\\'); end != std::string::npos;
         end = key_path.find('\\', end + 1))
      path.push_back(key_path.substr(0, end));
    path.push_back(key_path);
    for (const std::string& key : path)
      if (store_->unopenable.contains(key)) return false;
    // Every key on the path exists afterwards.
    for (const std::string& key : path) store_->keys.try_emplace(key);
    open_key_ = key_path;
    return true;
  }
  void WriteDefaultValue(const std::string& text) override {
    if (store_->unwritable.contains(open_key_))
      throw ERegistryException("Failed to set data for ''");
    store_->keys.at(open_key_) = text;
  }
  void CloseKey() override { open_key_.clear(); }
  // Children before their parents; a key that cannot be removed stays with
  // the keys on its path, the others below key_path are gone.
  shell::DeleteResult DeleteKeyTree(const std::string& key_path) override {
    auto& keys = store_->keys;
    if (!keys.contains(key_path)) return shell::DeleteResult::kAbsent;
    const std::string below = key_path + "\\";
    // Keys sharing a prefix are neighbours in the map, and each key comes
    // before its subkeys: in reverse order, children come first.
    std::vector<std::string> tree;
    for (auto it = keys.lower_bound(below); it != keys.end() && it->first.starts_with(below); ++it)
      tree.insert(tree.begin(), it->first);
    tree.push_back(key_path);
    for (const std::string& key : tree) {
      const auto subkey = keys.lower_bound(key + "\\");
      const bool has_subkeys = subkey != keys.end() && subkey->first.starts_with(key + "\\");
      if (!has_subkeys && !store_->undeletable.contains(key)) keys.erase(key);
    }
    removal_failed_ = keys.contains(key_path);
    return removal_failed_ ? shell::DeleteResult::kFailed : shell::DeleteResult::kRemoved;
  }
  std::exception_ptr FailureCause() const override {
    if (!removal_failed_ || store_->removal_cause.empty()) return nullptr;
    return std::make_exception_ptr(Exception(store_->removal_cause));
  }

 private:
  std::shared_ptr<RegistryStore> store_;
  std::string open_key_;
  bool removal_failed_ = false;
};

inline RegistryOpener OpenerOf(const std::shared_ptr<RegistryStore>& store) {
  return [store] { return std::make_unique<FakeRegistry>(store); };
}

}  // namespace tarvok::ui::testing
