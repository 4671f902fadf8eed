// The reading rules of the packed-file format, followed literally.
#include "tests/fuzz/reference.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "engine/stored_names.h"

namespace tarvok::fuzz {
namespace {

constexpr char kBeyondEnd[] = "Read beyond end of file";
constexpr std::size_t kLongestFileName = 255;
#ifdef _WIN32
// Windows refuses a file name of more than 255 characters with
// ERROR_FILENAME_EXCED_RANGE (206), and a read of a negative count with
// ERROR_NOACCESS (998). "/" ends a folder part; the characters Windows
// refuses in a name are written as "_".
constexpr char kNameTooLong[] = "I/O error 206";
constexpr char kRefusedRead[] = "I/O error 998";
constexpr char kFolderSeparators[] = "/";
constexpr bool kWindowsNames = true;
#else
// Linux refuses a file name of more than 255 bytes with ENAMETOOLONG (36).
constexpr char kNameTooLong[] = "I/O error 36";
// A negative size makes the read that follows fail with EINVAL (22).
constexpr char kRefusedRead[] = "I/O error 22";
constexpr char kFolderSeparators[] = "/";
constexpr bool kWindowsNames = false;
#endif

struct Stop {
  std::string failure;
};

int DigitValue(char c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// A packed file read from the front, one field after the other.
class Walk {
 public:
  explicit Walk(const std::string& bytes) : bytes_(bytes) {}

  std::size_t remaining() const { return bytes_.size() - pos_; }

  std::string Take(std::size_t n) {
    if (remaining() < n) throw Stop{kBeyondEnd};
    std::string taken = bytes_.substr(pos_, n);
    pos_ += n;
    return taken;
  }

  // What is there of the next n bytes, at most n.
  std::string TakeUpTo(std::size_t n) { return Take(std::min(n, remaining())); }

  void Front() { front_count_ = static_cast<unsigned char>(Take(1)[0]); }

  int count() const { return front_count_; }

  std::vector<int> HeaderLengths() {
    std::vector<int> lengths;
    for (char c : Take(static_cast<std::size_t>(front_count_)))
      lengths.push_back(static_cast<unsigned char>(c));
    return lengths;
  }

  std::string Name() {
    const std::size_t separator = bytes_.find('\\', pos_);
    if (separator == std::string::npos) throw Stop{kBeyondEnd};
    std::string name = bytes_.substr(pos_, separator - pos_);
    pos_ = separator + 1;
    return name;
  }

  // The size text that a header length gives a name of this length, as a
  // number; negative sizes are returned as they are.
  std::int32_t Size(int header_length, std::size_t name_length) {
    const long digits = static_cast<long>(header_length) - static_cast<long>(name_length) - 1;
    const std::string text = digits >= 1 ? Take(static_cast<std::size_t>(digits)) : "";
    const auto value = ReferenceSizeValue(text);
    if (!value) throw Stop{"'" + text + "' is not a valid integer value"};
    return *value;
  }

 private:
  const std::string& bytes_;
  std::size_t pos_ = 0;
  int front_count_ = 0;
};

// The name Windows writes for a name it refuses: each of <>:"|?*, each byte
// below 0x20 and each dot or blank at the end as "_", and "_" after the stem
// of a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any
// case, before any extension and blanks).
std::string WindowsSafe(std::string name) {
  if (name == "." || name == "..") return name;
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
      c = '_';
  for (std::size_t i = name.size(); i > 0 && (name[i - 1] == '.' || name[i - 1] == ' '); --i)
    name[i - 1] = '_';
  std::size_t stem = std::min(name.find('.'), name.size());
  while (stem > 0 && name[stem - 1] == ' ') --stem;
  std::string upper = name.substr(0, stem);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool device =
      upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" ||
      (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
       upper[3] >= '1' && upper[3] <= '9');
  if (device) name.insert(stem, "_");
  return name;
}

// The length of a UTF-8 name as Windows counts it, in UTF-16 units.
std::size_t Utf16Length(const std::string& name) {
  std::size_t units = 0;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The file an entry is unpacked to: the name it stands for (the reading of
// its bytes is the engine's, checked on its own in
// tests/engine/stored_names_test.cpp) after its last "/", on Windows in its
// safe form.
std::string OutputName(const std::string& entry_name) {
  const std::string name = stored_names::Decoded(entry_name);
  const auto slash = name.find_last_of(kFolderSeparators);
  const std::string output = slash == std::string::npos ? name : name.substr(slash + 1);
  return kWindowsNames ? WindowsSafe(output) : output;
}

// The n-th free name for `name` (n >= 2): " (n)" before the extension, which
// starts at the last dot unless that is the first byte or the name ends in a
// dot or a blank, with the part before
// it cut back to fit, never inside a UTF-8 character.
std::string FreeNameFor(const std::string& name, int n) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) dot = name.size();
  // Nor after a name that ends in a dot or a blank.
  if (name.back() == '.' || name.back() == ' ') dot = name.size();
  std::string stem = name.substr(0, dot);
  const std::string rest = " (" + std::to_string(n) + ")" + name.substr(dot);
  if (rest.size() >= kLongestFileName) throw Stop{kRefused};
  std::size_t keep = kLongestFileName - rest.size();
  if (stem.size() > keep) {
    // Never inside a character: the first byte cut off starts one.
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
    stem.resize(keep);
  }
  if (stem.empty()) throw Stop{kRefused};
  return stem + rest;
}

// Creates (empties) an entry's output file in the model, or stops where the
// engine refuses the name or the system does. A name that an earlier entry
// of the run took gives the first free name after it.
std::string& CreateOutput(Outcome& outcome, const std::string& entry_name) {
  std::string name = OutputName(entry_name);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
    throw Stop{kRefused};
  if ((kWindowsNames ? Utf16Length(name) : name.size()) > kLongestFileName)
    throw Stop{kNameTooLong};
  if (outcome.files.count(name)) {
    int n = 2;
    while (outcome.files.count(FreeNameFor(name, n))) ++n;
    name = FreeNameFor(name, n);
  }
  std::string& file = outcome.files[name];
  file.clear();
  return file;
}

}  // namespace

std::optional<std::int32_t> ReferenceSizeValue(const std::string& whole) {
  const std::string_view text(whole.data(), std::min(whole.find('\0'), whole.size()));
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(first);
  bool minus = false;
  if (rest.front() == '+' || rest.front() == '-') {
    minus = rest.front() == '-';
    rest.remove_prefix(1);
  }
  int base = 10;
  for (std::string_view prefix : std::array<std::string_view, 5>{"0x", "0X", "$", "x", "X"}) {
    if (rest.starts_with(prefix)) {
      base = 16;
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  if (rest.empty()) return std::nullopt;
  for (char c : rest)
    if (DigitValue(c, base) < 0) return std::nullopt;
  // Only significant digits count against the width.
  while (rest.size() > 1 && rest.front() == '0') rest.remove_prefix(1);
  if (rest.size() > (base == 16 ? 8u : 10u)) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char c : rest) magnitude = magnitude * base + DigitValue(c, base);
  if (base == 16) {
    // A 32-bit pattern in two's complement, negated after a "-".
    std::uint32_t pattern = static_cast<std::uint32_t>(magnitude);
    if (minus) pattern = ~pattern + 1;
    return static_cast<std::int32_t>(pattern);
  }
  const std::int64_t value = minus ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

Outcome ReferenceList(const std::string& packed) {
  Outcome outcome;
  try {
    Walk walk(packed);
    walk.Front();
    outcome.events.push_back("count " + std::to_string(walk.count()));
    const std::vector<int> lengths = walk.HeaderLengths();
    for (int k = 0; k < walk.count(); ++k) {
      const std::string name = walk.Name();
      outcome.events.push_back("name " + name);
      const std::int32_t size = walk.Size(lengths[k], name.size());
      if (size < 0) throw Stop{kRefusedRead};
      walk.Take(static_cast<std::size_t>(size));
    }
    outcome.events.push_back("finished " + std::to_string(walk.count()));
  } catch (const Stop& stop) {
    outcome.failure = stop.failure;
  }
  return outcome;
}

Outcome ReferenceUnpackAll(const std::string& packed) {
  Outcome outcome;
  try {
    Walk walk(packed);
    walk.Front();
    const std::vector<int> lengths = walk.HeaderLengths();
    for (int k = 0; k < walk.count(); ++k) {
      const std::string name = walk.Name();
      std::string& file = CreateOutput(outcome, name);
      const std::int32_t size = walk.Size(lengths[k], name.size());
      if (size < 0) throw Stop{kRefusedRead};
      // All of the data or none of it.
      file = walk.Take(static_cast<std::size_t>(size));
    }
  } catch (const Stop& stop) {
    outcome.failure = stop.failure;
  }
  return outcome;
}

Outcome ReferenceUnpackEntry(const std::string& packed, std::int32_t position) {
  Outcome outcome;
  try {
    if (position < 1) throw Stop{kRefused};
    Walk walk(packed);
    walk.Front();
    const std::vector<int> lengths = walk.HeaderLengths();
    for (int k = 1; k < position; ++k) {
      if (k > walk.count()) throw Stop{kBeyondEnd};
      const std::string name = walk.Name();
      const std::int32_t size = walk.Size(lengths[k - 1], name.size());
      if (size > 0) walk.Take(static_cast<std::size_t>(size));
    }
    if (position > walk.count()) throw Stop{kBeyondEnd};
    const std::string name = walk.Name();
    std::string& file = CreateOutput(outcome, name);
    const std::int32_t size = walk.Size(lengths[position - 1], name.size());
    if (size > 0) {
      // Every data byte that is there.
      file = walk.TakeUpTo(static_cast<std::size_t>(size));
      if (file.size() < static_cast<std::size_t>(size)) throw Stop{kBeyondEnd};
    }
  } catch (const Stop& stop) {
    outcome.failure = stop.failure;
  }
  return outcome;
}

}  // namespace tarvok::fuzz
