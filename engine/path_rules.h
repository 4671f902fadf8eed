// How the platform separates folders in a path: where an entry name begins in
// a source path, and where an output name begins in an entry name.
#pragma once

#include <cstddef>
#include <string>

namespace tarvok::path_rules {

// Index of the first byte of the final component of a source path.
std::size_t FinalComponentStart(const std::string& path);
// The folder part of a path, split where FinalComponentStart splits it: "."
// for a bare name, a root ("/"; on Windows also "\" and "C:\") and a drive
// ("C:") as they stand, otherwise the text before the final separator.
std::string FolderPart(const std::string& path);
// The final component of a path: its text from FinalComponentStart on.
std::string FinalComponent(const std::string& path);
// Index of the first byte of the output name within an entry name.
std::size_t OutputNameStart(const std::string& entry_name);
// Whether a byte of an entry name ends a folder part, so that the output name
// begins after it.
bool EndsFolderPart(char c);
// Whether an output name names no ordinary file of its own ("", ".", "..",
// and on some platforms device names).
bool IsReservedOutputName(const std::string& name);
// The output name under which a name can be written as a file here: the name
// itself where the system takes it, otherwise a visible safe form of it (on
// Windows each refused character becomes "_", and a device name gets "_"
// after its stem).
std::string SafeOutputName(const std::string& name);
// Whether "\" separates folders in a path (and so is shown as it stands).
bool BackslashSeparatesFolders();
// The path that `path` names when it is taken in `folder` rather than in the
// current working directory: a relative path joined to the folder, any other
// as it stands, so that the system finds the same file it would find with
// `folder` as the working directory. An empty folder or path changes nothing.
std::string InFolder(const std::string& folder, const std::string& path);

// The `number`-th name that the free-name rule gives `name`: the name itself
// for 1, else its stem, " (number)" and its extension ("a.txt" gives
// "a (2).txt"; a leading dot starts no extension, and a name that ends in a
// dot or a blank and a folder's name, `whole`, have none). It is kept within `limit` bytes by
// shortening the stem, a whole character (of UTF-8) at a time; empty where not even one character
// of the stem is left.
std::string NumberedName(const std::string& name, unsigned long number, std::size_t limit,
                         bool whole = false);

}  // namespace tarvok::path_rules
