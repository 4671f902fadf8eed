/*
 * Turns a program path and a few type details into the XML, key-file and list texts that the
 * desktop reads, and edits the type's line in an existing mimeapps.list. Inserted paths,
 * descriptions and icon names pass through an escaping step that fits the target format. The two
 * list editors split the text into lines, compare trimmed copies, and join the lines again only
 * after a change; otherwise the caller gets its input back byte for byte. No function keeps state
 * between calls.
 */
#include "shell/desktop_text.h"

#include <vector>

namespace tarvok::shell {
namespace {

// Compared with a whole trimmed line, so letter case must match; it is also the header written
// when a list has no such group.
constexpr const char* kDefaultGroup = "[Default Applications]";

// Builds a new string in one pass, so the ampersand that starts an entity is not escaped a second
// time. The double quote is covered because MimePackageText puts the icon name inside an
// attribute.
std::string XmlText(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// A desktop entry's string value: backslash and control characters escaped.
std::string KeyFileString(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Carriage returns count as blanks, so headers and keys of a file with CRLF line ends still
// compare equal. For " ab " the first kept index is 1 and the last is 2, which gives two
// characters.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool IsGroupHeader(const std::string& trimmed) {
  return !trimmed.empty() && trimmed[0] == '[';
}

// The key of a "key=value" line, or "" for a blank line or a comment.
std::string KeyOf(const std::string& trimmed) {
  if (trimmed.empty() || trimmed[0] == '#') return {};
  const std::size_t equals = trimmed.find('=');
  // A line without "=" has no key either, so the list editors pass over it as they do over a
  // comment.
  if (equals == std::string::npos) return {};
  return Trim(trimmed.substr(0, equals));
}

// Empty lines inside the text are kept, but a final line break adds no empty line: "a\n" and "a"
// both give the single line "a".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Each line gets a line break, the last one too, so a changed text ends with one even if the input
// did not.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

std::string ExecCommand(const std::string& program) {
  // GLib looks for the program before it turns "%%" back into "%", so it
  // would never find one whose path holds "%": env starts that one.
  if (program.find('%') != std::string::npos) return "env " + QuoteExecArgument(program);
  return QuoteExecArgument(program);
}

// Two layers of escaping, in this order: first the quoting rules of the Exec key, then those of a
// key-file string. The argument a$b becomes "a\$b" and then "a\\$b"; a single backslash ends up as
// four.
std::string QuoteExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    switch (c) {
      case '"':
      case '`':
      case '$':
      case '\\':
        quoted += '\\';
        quoted += c;
        break;
      case '%':
        quoted += "%%";
        break;
      default:
        quoted += c;
    }
  }
  quoted += '"';
  return KeyFileString(quoted);
}

// The tail is six characters long, so a command of seven or fewer would leave no program between
// the quotes and is refused. For "/a" "%1", nine characters, the result is the two characters from
// index 1: /a.
std::optional<std::string> ProgramOfOpenCommand(const std::string& command) {
  static const std::string kTail = "\" \"%1\"";
  if (command.size() <= kTail.size() + 1 || command.front() != '"' ||
      command.compare(command.size() - kTail.size(), kTail.size(), kTail) != 0)
    return std::nullopt;
  return command.substr(1, command.size() - kTail.size() - 1);
}

// Decodes each sequence instead of only checking its shape, because overlong forms and surrogates
// look well formed until their value is known. The bytes E2 82 AC give 2, then 130, then 8364
// (U+20AC), which passes. An empty text is valid.
bool IsUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    // The smallest code point that needs this many bytes; a lower value means an overlong form. C0
    // 80 decodes to 0, below 0x80, and is refused.
    unsigned minimum = 0;
    unsigned code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused here, before the loop below reads past
    // it.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::string MimePackageText(const std::optional<std::string>& comment,
                            const std::optional<std::string>& icon_name) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
      std::string(kMimeType) + "\">\n";
  // A missing value leaves its element out altogether, so the package never holds an empty
  // description or icon name.
  if (comment) text += "    <comment>" + XmlText(*comment) + "</comment>\n";
  if (icon_name) text += "    <icon name=\"" + XmlText(*icon_name) + "\"/>\n";
  // Like the packed-file test, the glob ignores case (as shared-mime-info
  // globs do unless marked case-sensitive): PHOTOS.TVK is a packed file too.
  text +=
      "    <glob pattern=\"*.tvk\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  return text;
}

// Exec is a command line and takes ExecCommand's quoting; TryExec is a plain path, so it gets only
// the key-file escapes, with no quotes and no doubled "%".
std::string DesktopEntryText(const std::string& program,
                             const std::optional<std::string>& icon_name) {
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.4\n"
      "Name=Tarvok\n"
      "Comment=Packer and unpacker\n"
      "Exec=" +
      ExecCommand(program) + " --beside %f\n";
  // Hidden by the desktop once the program is gone (a removed package).
  text += "TryExec=" + KeyFileString(program) + "\n";
  if (icon_name) text += "Icon=" + KeyFileString(*icon_name) + "\n";
  text += "Terminal=false\n";
  // The entry only opens packed files; the menus keep the installed one.
  text += "NoDisplay=true\n";
  text += "MimeType=" + std::string(kMimeType) + ";\n";
  // The version macros must expand to string literals, since they are joined to their neighbours
  // at compile time.
  text += "X-Tarvok-File-Version=" TARVOK_FILE_VERSION "\n";
  text += "X-Tarvok-Product-Version=" TARVOK_PRODUCT_VERSION "\n";
  return text;
}

namespace {

// The desktop entries of a "type=a.desktop;b.desktop;" line, in order.
std::vector<std::string> DesktopIdsOf(const std::string& trimmed) {
  // Callers have already matched the line's key, so an "=" is there.
  const std::string value = trimmed.substr(trimmed.find('=') + 1);
  std::vector<std::string> ids;
  std::size_t start = 0;
  // A trailing ";" yields one last empty piece, which is dropped like other empty items: "a;b;"
  // gives a and b.
  while (start <= value.size()) {
    std::size_t end = value.find(';', start);
    if (end == std::string::npos) end = value.size();
    const std::string id = Trim(value.substr(start, end - start));
    if (!id.empty()) ids.push_back(id);
    start = end + 1;
  }
  return ids;
}

// The type's line naming `ids`; a lone entry is written without a ";".
std::string DefaultLine(const std::string& mime_type, const std::vector<std::string>& ids) {
  std::string line = mime_type + "=";
  if (ids.size() == 1) return line + ids.front();
  for (const std::string& id : ids) line += id + ";";
  return line;
}

}  // namespace

// Scans the whole list once, moving desktop_id to the front of each matching line inside the group
// and remembering where a new line would go if none matches.
std::string WithDefaultApplication(const std::string& mimeapps, const std::string& mime_type,
                                   const std::string& desktop_id) {
  const std::string wanted = mime_type + "=" + desktop_id;
  std::vector<std::string> lines = SplitLines(mimeapps);
  bool changed = false;
  bool found = false;
  bool in_group = false;
  bool in_first_group = false;
  // Negative until the first [Default Applications] header is seen; it then holds the index at
  // which a new line would be inserted.
  std::ptrdiff_t insert_at = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string trimmed = Trim(lines[i]);
    if (IsGroupHeader(trimmed)) {
      in_group = trimmed == kDefaultGroup;
      // If the group occurs twice, only the first occurrence sets the insertion point; the type's
      // lines are still updated in both.
      in_first_group = in_group && insert_at < 0;
      if (in_first_group) insert_at = static_cast<std::ptrdiff_t>(i) + 1;
      continue;
    }
    if (!in_group) continue;
    const std::string key = KeyOf(trimmed);
    if (key == mime_type) {
      // Tarvok comes first; the user's other choices stay behind it, so
      // that Unregistrate can give them back.
      found = true;
      std::vector<std::string> ids = {desktop_id};
      for (const std::string& id : DesktopIdsOf(trimmed))
        if (id != desktop_id) ids.push_back(id);
      const std::vector<std::string> before = DesktopIdsOf(trimmed);
      // Lists are compared, not raw text, so a line that already starts with desktop_id and names
      // it once keeps its own spacing and semicolons.
      if (before != ids) lines[i] = DefaultLine(mime_type, ids), changed = true;
    } else if (in_first_group && !key.empty()) {
      // Moves past real entries only, so a new line lands after the last entry and before blank
      // lines or comments that close the group. With the header at 0, an entry at 1 and a blank at
      // 2, it is inserted at 2.
      insert_at = static_cast<std::ptrdiff_t>(i) + 1;
    }
  }
  if (!found) {
    changed = true;
    if (insert_at >= 0) {
      lines.insert(lines.begin() + insert_at, wanted);
    } else {
      // Sets the new group apart with an empty line, unless the list is empty or already ends in a
      // blank one.
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
      lines.emplace_back(kDefaultGroup);
      lines.push_back(wanted);
    }
  }
  return changed ? JoinLines(lines) : mimeapps;
}

std::string WithoutDefaultApplication(const std::string& mimeapps, const std::string& mime_type,
                                      const std::string& desktop_id) {
  std::vector<std::string> lines = SplitLines(mimeapps);
  bool changed = false;
  bool in_group = false;
  // The index advances only when a line stays; after an erase the next line has moved into the
  // same position.
  for (std::size_t i = 0; i < lines.size();) {
    const std::string trimmed = Trim(lines[i]);
    if (IsGroupHeader(trimmed)) in_group = trimmed == kDefaultGroup;
    if (!in_group || KeyOf(trimmed) != mime_type) {
      ++i;
      continue;
    }
    // The value is a list of desktop entries, each followed by ";".
    std::vector<std::string> others;
    bool named = false;
    for (const std::string& id : DesktopIdsOf(trimmed)) {
      if (id == desktop_id) {
        named = true;
      } else {
        others.push_back(id);
      }
    }
    // A line for this type that does not name desktop_id belongs to the user's other choices and
    // is left exactly as written.
    if (!named) {
      ++i;
      continue;
    }
    changed = true;
    if (others.empty()) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    std::string line = mime_type + "=";
    for (const std::string& id : others) line += id + ";";
    lines[i] = line;
    ++i;
  }
  return changed ? JoinLines(lines) : mimeapps;
}

// Line breaks in values are escaped so that each key keeps to one line, and backslashes so that
// the escapes can be told apart. Keys are written raw: they must hold no "=" or line break and not
// start with "#".
std::string KeyValuesText(const KeyValues& keys) {
  std::string text = "# Tarvok's file-type keys; the desktop's files are made from them.\n";
  for (const auto& [key, value] : keys) {
    text += key + "=";
    for (const char c : value) {
      switch (c) {
        case '\\':
          text += "\\\\";
          break;
        case '\n':
          text += "\\n";
          break;
        case '\r':
          text += "\\r";
          break;
        default:
          text += c;
      }
    }
    text += "\n";
  }
  return text;
}

// Reverses KeyValuesText, splitting at the first "=" so that values may contain more of them. If a
// key occurs twice, the later line wins.
KeyValues ParseKeyValues(const std::string& text) {
  KeyValues keys;
  for (const std::string& line : SplitLines(text)) {
    const std::size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    std::string value;
    for (std::size_t i = equals + 1; i < line.size(); ++i) {
      // A lone backslash at the end of a line has nothing to escape and is kept as it is.
      if (line[i] != '\\' || i + 1 == line.size()) {
        value += line[i];
        continue;
      }
      const char escaped = line[++i];
      // Characters other than n and r stand for themselves, which also turns a doubled backslash
      // back into one.
      value += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
    }
    keys[line.substr(0, equals)] = value;
  }
  return keys;
}

}  // namespace tarvok::shell
