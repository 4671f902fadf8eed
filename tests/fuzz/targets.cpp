// The checks behind every fuzz target.
#include "tests/fuzz/targets.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <new>
#include <string_view>
#include <vector>

#include "engine/packed_file.h"
#include "engine/stored_names.h"
#include "tests/fuzz/reference.h"
#include "tests/fuzz/sandbox.h"

namespace tarvok::fuzz {
namespace {

// The longest size text a header can assign: 255 bytes less a separator.
constexpr std::size_t kLongestSizeText = 254;
// The longest entry header, and so the longest name a valid one holds, less 1.
constexpr std::size_t kLongestHeader = 255;

// Bytes made readable in a report: printable ASCII as it is, the rest as \xNN.
std::string Shown(std::string_view bytes) {
  // The backslash is escaped as well, so a newline shows as \x0a and a backslash as \x5c, and the
  // two cannot be confused in a report. Reading each byte as unsigned keeps c >> 4 within 0 to 15,
  // the range of kHex.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  return shown;
}

std::string Shown(const std::vector<std::string>& events) {
  std::string shown = "[";
  for (const auto& event : events) shown += Shown(event) + "; ";
  return shown + "]";
}

std::string Shown(const std::map<std::string, std::string>& files) {
  std::string shown = "{";
  // Contents appear only as sizes to keep reports short; CheckUnpacking compares the full bytes.
  for (const auto& [name, content] : files)
    shown += Shown(name) + ": " + std::to_string(content.size()) + " bytes; ";
  return shown + "}";
}

// A message that quotes input: the head, at most `longest_quote` bytes, one
// of the tails.
bool IsQuoting(std::string_view message, std::string_view head,
               std::initializer_list<std::string_view> tails, std::size_t longest_quote) {
  if (!message.starts_with(head)) return false;
  for (auto tail : tails) {
    // The size test stops head and tail from sharing bytes and keeps the subtraction below from
    // wrapping. For "'12x' is not a valid integer value" the head takes 1 byte and the tail 30 of
    // 34, leaving 3 quoted bytes. Without the opening quote the same text has only the tail's 30
    // bytes, which match both ends but are fewer than 31.
    if (message.ends_with(tail) && message.size() >= head.size() + tail.size())
      return message.size() - head.size() - tail.size() <= longest_quote;
  }
  return false;
}

bool IsConvertMessage(std::string_view message, std::size_t longest_text) {
  return IsQuoting(message, "'", {"' is not a valid integer value"}, longest_text);
}

bool IsRefusal(std::string_view message) {
  // The quoted name may have any length, because SIZE_MAX switches the limit off.
  if (IsQuoting(
          message, "The entry '",
          {"' names no file that can be unpacked", "' would overwrite the packed file itself"},
          SIZE_MAX))
    return true;
  // This message goes on after the opening parenthesis with text that is not checked, so the fixed
  // part is searched for and not matched at the end.
  if (message.starts_with("The entry '") &&
      message.find("' cannot be given a free name short enough for the file system (") !=
          std::string_view::npos)
    return true;
  constexpr std::string_view kPosition = "There is no entry at position ";
  return message.starts_with(kPosition) && message.size() > kPosition.size();
}

// A fixed text is accepted whatever the code is. Otherwise the number in the message must be the
// exception's own code and not zero, so code 5 goes only with "I/O error 5".
bool IsInOutMessage(const std::string& message, int code) {
  static const std::array<std::string, 6> kFixed = {"File not found",          "Invalid filename",
                                                    "Too many open files",     "File access denied",
                                                    "Read beyond end of file", "Disk full"};
  for (const auto& fixed : kFixed)
    if (message == fixed) return true;
  return code != 0 && message == "I/O error " + std::to_string(code);
}

// How a call of the engine ended.
struct Ending {
  std::string failure;  // as in Outcome::failure
  std::string broken;   // a failure that is not one of the engine's own
};

// Messages are taken whole by message(), for what() ends at a NUL that a
// quoted size text or name may hold.
Ending Call(const std::function<void()>& call, std::size_t longest_size_text) {
  // No exception of the call leaves this function, so callers always get to Sandbox::End and the
  // current directory is put back. An ending with both fields empty is a success.
  Ending ending;
  try {
    call();
  } catch (const EInOutError& e) {
    // Handlers are tried from top to bottom, so the specific engine types must stay above
    // Exception, and that above std::exception. A known type with an unknown message still fills
    // failure, which lets the comparison with the reference run as well.
    ending.failure = e.message();
    if (!IsInOutMessage(e.message(), e.code())) ending.broken = "unknown I/O message";
  } catch (const EConvertError& e) {
    ending.failure = e.message();
    if (!IsConvertMessage(e.message(), longest_size_text))
      ending.broken = "unknown convert message";
  } catch (const ERefused& e) {
    // Only the marker is kept, since the reference does not model the wording of a refusal; the
    // wording is checked by IsRefusal instead.
    ending.failure = kRefused;
    if (!IsRefusal(e.message())) ending.broken = "unknown refusal: " + Shown(e.message());
  } catch (const EOutOfMemory& e) {
    ending.failure = e.message();
  } catch (const Exception& e) {
    ending.broken = "unexpected engine exception: " + Shown(e.message());
  } catch (const std::exception& e) {
    ending.broken = "foreign exception: " + Shown(e.what());
  } catch (...) {
    ending.broken = "foreign exception of no known type";
  }
  if (!ending.broken.empty()) ending.broken += " (" + Shown(ending.failure) + "); ";
  return ending;
}

std::string CompareFailure(const Ending& ending, const Outcome& expected) {
  // Success is the empty text on both sides, so a failure where none was expected and a missing
  // failure are both caught here.
  if (ending.failure == expected.failure) return {};
  return "failure " + Shown(ending.failure) + ", expected " +
         Shown(expected.failure.empty() ? "none" : expected.failure) + "; ";
}

// Notifications as the reference makes them. A name longer than any header
// can hold may be reported in part, but never less than a header could hold.
bool SameEvents(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
  if (got.size() != expected.size()) return false;
  for (std::size_t k = 0; k < got.size(); ++k) {
    if (got[k] == expected[k]) continue;
    const bool name = got[k].starts_with("name ") && expected[k].starts_with("name ");
    // The 5 is the length of "name ". If the expected name has 300 bytes, its first 255 are
    // accepted as a partial report, but its first 254 are not, and neither are 255 bytes that
    // differ from the start of the expected name.
    const std::size_t reported = got[k].size() - 5;
    if (!name || reported < kLongestHeader || !expected[k].starts_with(got[k])) return false;
  }
  return true;
}

// Writes events in the exact text form that Outcome::events uses, as SameEvents compares strings.
// std::to_string turns the byte into a number; appending it directly would add a character.
class Recorder : public ListingListener {
 public:
  std::vector<std::string> events;
  void ReportEntryCount(std::uint8_t count) override {
    events.push_back("count " + std::to_string(count));
  }
  void ReportEntryName(const std::string& name) override { events.push_back("name " + name); }
  void ReportListingFinished(std::uint8_t count) override {
    events.push_back("finished " + std::to_string(count));
  }
};

// Runs an unpacking call in the sandbox and holds its files, its failure and
// the open files against the expected outcome.
std::string CheckUnpacking(const std::string& packed, const Outcome& expected,
                           const std::function<void(const std::string&)>& unpack) {
  // The sandbox is fetched before the first count, so that creating it on first use cannot affect
  // the comparison of open files.
  Sandbox& sandbox = Sandbox::Get();
  const int open_before = Sandbox::OpenFileCount();
  sandbox.Begin(packed);
  const Ending ending = Call([&] { unpack(sandbox.packed_path()); }, kLongestSizeText);
  // Counted before End, so that only what the engine call left open can make a difference.
  const int open_after = Sandbox::OpenFileCount();
  std::map<std::string, std::string> files;
  std::string broken = sandbox.End(files) + ending.broken + CompareFailure(ending, expected);
  // Where open files cannot be counted both values are -1, and this check passes.
  if (open_after != open_before) broken += "a file was left open; ";
  // Compared even when the call failed: the reference also says which files a failing run leaves
  // behind.
  if (files != expected.files)
    broken += "files " + Shown(files) + ", expected " + Shown(expected.files) + "; ";
  return broken;
}

}  // namespace

std::int32_t PositionOf(std::uint8_t byte) {
  static constexpr std::array<std::int32_t, 16> kFar = {
      -1,   INT32_MIN, INT32_MAX, 255,   256,     257,           1000,          65535,
      -255, 65536,     1 << 24,   -1000, 1 << 30, INT32_MAX - 1, INT32_MIN + 1, 0};
  // Bytes 0 to 239 stand for themselves. The other 16 index the table: 240 gives -1, 243 gives
  // 255, 244 gives 256 and 255 gives 0. Changing the table's order changes what existing corpus
  // inputs test.
  return byte < 240 ? byte : kFar[byte - 240];
}

std::string RunListTarget(const std::uint8_t* data, std::size_t size) {
  const std::string packed(reinterpret_cast<const char*>(data), size);
  const Outcome expected = ReferenceList(packed);
  Sandbox& sandbox = Sandbox::Get();
  const int open_before = Sandbox::OpenFileCount();
  sandbox.Begin(packed);
  Recorder recorder;
  const Ending ending =
      Call([&] { ListPackedFile(sandbox.packed_path(), recorder); }, kLongestSizeText);
  const int open_after = Sandbox::OpenFileCount();
  std::map<std::string, std::string> files;
  std::string broken = sandbox.End(files) + ending.broken + CompareFailure(ending, expected);
  if (open_after != open_before) broken += "a file was left open; ";
  if (!files.empty()) broken += "listing wrote files " + Shown(files) + "; ";
  // Events are compared after a failure too, so notifications sent before the engine gave up must
  // match the reference.
  if (!SameEvents(recorder.events, expected.events))
    broken += "notified " + Shown(recorder.events) + ", expected " + Shown(expected.events) + "; ";
  return broken;
}

std::string RunUnpackAllTarget(const std::uint8_t* data, std::size_t size) {
  const std::string packed(reinterpret_cast<const char*>(data), size);
  return CheckUnpacking(packed, ReferenceUnpackAll(packed),
                        [](const std::string& path) { UnpackAll(path); });
}

std::string RunUnpackEntryTarget(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  const std::int32_t position = PositionOf(data[0]);
  // The position byte is not part of the file, so an input of one byte unpacks an empty packed
  // file.
  const std::string packed(reinterpret_cast<const char*>(data) + 1, size - 1);
  return CheckUnpacking(packed, ReferenceUnpackEntry(packed, position),
                        [position](const std::string& path) { UnpackEntry(path, position); });
}

std::string RunSizeTextTarget(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> expected = ReferenceSizeValue(text);
  std::int32_t value = 0;
  // Here the text reaches the converter directly and not through a header, so the quote may be as
  // long as the input itself.
  const Ending ending = Call([&] { value = ConvertSizeText(text); }, text.size());
  std::string broken = ending.broken;
  const std::string message = "'" + text + "' is not a valid integer value";
  if (expected && !ending.failure.empty())
    broken += "refused, expected " + std::to_string(*expected) + "; ";
  if (expected && ending.failure.empty() && value != *expected)
    broken += "gave " + std::to_string(value) + ", expected " + std::to_string(*expected) + "; ";
  // The four checks cover each pairing of expected and actual result: value against failure, value
  // against value, no value against success, and no value against failure, where the message must
  // quote the whole text exactly.
  if (!expected && ending.failure.empty()) broken += "gave " + std::to_string(value) + "; ";
  if (!expected && !ending.failure.empty() && ending.failure != message)
    broken += "message " + Shown(ending.failure) + "; ";
  if (!broken.empty()) broken = "size text " + Shown(text) + ": " + broken;
  return broken;
}

namespace {

// The most entries and the longest name of a names input: a header of 255
// bytes holds a name of 240 with a separator and a size text of up to 14.
constexpr std::size_t kMostNames = 64;
constexpr std::size_t kLongestName = 240;
#ifdef _WIN32
constexpr const char* kOutputSeparators = "/:";
#else
constexpr const char* kOutputSeparators = "/";
#endif

// A packed file of the names, each entry holding "#<its index>".
std::string PackedFromNames(const std::vector<std::string>& names) {
  // The names "a" and "b" give the bytes 2, 3, 3 followed by a\2#0b\2#1: the count, one length per
  // entry header, then each header with its data. Count and lengths are single bytes, which holds
  // because callers pass at most kMostNames names of at most kLongestName bytes.
  std::string header(1, static_cast<char>(names.size()));
  std::string body;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string data = "#" + std::to_string(k);
    const std::string entry = names[k] + "\\" + std::to_string(data.size());
    header += static_cast<char>(entry.size());
    body += entry + data;
  }
  return header + body;
}

}  // namespace

std::string RunNamesTarget(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  // Both choices come from one byte, and every mix can be reached: 0x81 is 129, which leaves 0
  // modulo 3 and has the top bit set.
  const ExistingOutput existing = static_cast<ExistingOutput>(data[0] % 3);
  const bool by_positions = (data[0] & 0x80) != 0;
  std::vector<std::string> names(1);
  // The list starts with one empty name, so an input of one byte still makes one entry. Bytes past
  // kLongestName are dropped up to the next newline. The loop may open one name beyond kMostNames
  // before it stops, and the resize below removes it.
  for (std::size_t i = 1; i < size && names.size() <= kMostNames; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      names.emplace_back();
    } else if (names.back().size() < kLongestName) {
      // The separator cannot stand in a name.
      names.back() += c == '\\' ? '_' : c;
    }
  }
  if (names.size() > kMostNames) names.resize(kMostNames);

  Sandbox& sandbox = Sandbox::Get();
  sandbox.Begin(PackedFromNames(names));
  // A multimap, as nothing here assumes that an output name is told only once; the check below
  // looks through every entry told for it.
  std::multimap<std::string, std::string> told;  // output name -> entry name
  JobMonitor monitor;
  monitor.renamed = [&](const std::string& entry, const std::string& output) {
    told.emplace(output, entry);
  };
  const Ending ending = Call(
      [&] {
        if (by_positions)
          UnpackEntries(sandbox.packed_path(), {}, monitor, {}, PastCount::kReadOn, existing);
        else
          UnpackAll(sandbox.packed_path(), monitor, {}, existing);
      },
      kLongestSizeText);
  std::map<std::string, std::string> files;
  // No reference outcome exists for this target. A failure that Call recognises is accepted, and
  // the checks below then ask only that the files belong to an unbroken run of entries from the
  // first.
  std::string broken = sandbox.End(files) + ending.broken;

  // Each file is one entry's, each entry's at most once, and the entries
  // that have files are the first ones, all of them when nothing failed.
  std::vector<bool> seen(names.size(), false);
  std::size_t count = 0;
  for (const auto& [name, content] : files) {
    std::size_t k = names.size();
    if (content.size() > 1 && content[0] == '#') k = std::strtoul(content.c_str() + 1, nullptr, 10);
    // Building the text again from k rejects near misses: "#07" parses as 7 but is not "#7".
    // Content without a number to read leaves k at names.size(), which is out of range.
    if (k >= names.size() || content != "#" + std::to_string(k)) {
      broken += "a file " + Shown(name) + " that holds no entry's data; ";
      continue;
    }
    if (seen[k]) broken += "entry " + std::to_string(k) + " has two files; ";
    seen[k] = true;
    ++count;
    if (name.size() > kLongestHeader || name.find_first_of(kOutputSeparators) != std::string::npos)
      broken += "a file named " + Shown(name) + "; ";
    const std::string& entry = names[k];
    // Only the part after the last separator can name the output. "a/b:c" gives "c" on Windows and
    // "b:c" elsewhere.
    const std::size_t slash = entry.find_last_of(kOutputSeparators);
    const std::string own = slash == std::string::npos ? entry : entry.substr(slash + 1);
    // The name as its users saw it: a name that is not UTF-8 is read in the
    // names' code page, which is no renaming.
    const std::string decoded = stored_names::Decoded(entry);
    const std::size_t decoded_slash = decoded.find_last_of(kOutputSeparators);
    const std::string seen_as =
        decoded_slash == std::string::npos ? decoded : decoded.substr(decoded_slash + 1);
    if (name == own || name == seen_as) continue;
    bool was_told = false;
    const auto [first, last] = told.equal_range(name);
    // The notice must have named this very entry; one about another entry with the same output
    // name does not count.
    for (auto it = first; it != last; ++it) was_told = was_told || it->second == entry;
    if (!was_told) broken += "entry " + std::to_string(k) + " is in " + Shown(name) + " untold; ";
  }
  // With files for entries 0 and 2, count is 2 and entry 1 is found missing. The second bound is
  // needed because an entry with two files is counted twice, which can take count past the number
  // of entries.
  for (std::size_t k = 0; k < count && k < seen.size(); ++k)
    if (!seen[k]) broken += "entry " + std::to_string(k) + " has no file before a later one; ";
  if (ending.failure.empty() && count != names.size())
    broken += std::to_string(count) + " files of " + std::to_string(names.size()) + " entries; ";
  if (!broken.empty())
    broken = "names " + Shown(std::string(data + 1, data + size)) + ": " + broken;
  return broken;
}

Target TargetNamed(const std::string& name) {
  // The keys are the folder names under corpus and findings, so renaming one here leaves its
  // samples without a target.
  static const std::map<std::string, Target> kTargets = {{"list", RunListTarget},
                                                         {"unpack_all", RunUnpackAllTarget},
                                                         {"unpack_entry", RunUnpackEntryTarget},
                                                         {"size_text", RunSizeTextTarget},
                                                         {"names", RunNamesTarget}};
  const auto found = kTargets.find(name);
  return found == kTargets.end() ? nullptr : found->second;
}

}  // namespace tarvok::fuzz
