"""Loads the Nautilus extension against a stand-in of gi.repository (Nautilus,
GObject, Gio) and checks which commands it offers and what they run.
Usage: nautilus_extension_check.py EXTENSION.py"""
import importlib.util
import sys
import types

started = []


class MenuItem:
    def __init__(self, name, label):
        self.name, self.label, self.handlers = name, label, []

    def connect(self, signal, handler):
        assert signal == "activate"
        self.handlers.append(handler)

    def activate(self):
        for handler in self.handlers:
            handler(self)


class Subprocess:
    @staticmethod
    def new(argv, flags):
        started.append(argv)


gi = types.ModuleType("gi")
repository = types.ModuleType("gi.repository")
repository.GObject = types.SimpleNamespace(GObject=type("GObject", (), {}))
repository.Gio = types.SimpleNamespace(
    Subprocess=Subprocess, SubprocessFlags=types.SimpleNamespace(NONE=0))
repository.Nautilus = types.SimpleNamespace(MenuProvider=type("MenuProvider", (), {}),
                                            MenuItem=MenuItem)
gi.repository = repository
sys.modules["gi"], sys.modules["gi.repository"] = gi, repository

# The extension is loaded from its file, as Nautilus loads it.
module_source = importlib.util.spec_from_file_location("extension", sys.argv[1])
extension = importlib.util.module_from_spec(module_source)
module_source.loader.exec_module(extension)


class File:
    def __init__(self, path, mime, folder=False):
        self.path, self.mime, self.folder = path, mime, folder

    def get_location(self):
        return types.SimpleNamespace(get_path=lambda: self.path)

    def get_mime_type(self):
        return self.mime

    def is_directory(self):
        return self.folder


menu = extension.TarvokMenu()
packed = File("/h/p.tvk", "application/x-tarvok")
text = File("/h/--a b.txt", "text/plain")
folder = File("/h/dir", "inode/directory", True)
cases = [
    ((packed,), ["Extract here", "Pack into a .tvk file"]),
    ((text,), ["Pack into a .tvk file"]),
    ((packed, text), ["Pack into a .tvk file"]),
    ((text, folder), []),
    ((), []),
]
for files, labels in cases:
    for arguments in ((list(files),), (None, list(files))):  # Nautilus 43, older
        items = menu.get_file_items(*arguments)
        got = [item.label for item in items]
        assert got == labels, (files, got)
items = menu.get_file_items([packed, packed])
items[0].activate()
items = menu.get_file_items([text])
items[0].activate()
assert started == [[extension.PROGRAM, "--extract-here", "--", "/h/p.tvk", "/h/p.tvk"],
                   [extension.PROGRAM, "--pack", "--", "/h/--a b.txt"]], started
print("PASS")
