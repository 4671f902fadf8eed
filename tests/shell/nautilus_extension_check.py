"""Loads the Nautilus extension against a stand-in of gi.repository (Nautilus,
GObject, Gio) and checks which commands it offers and what they run.
Usage: nautilus_extension_check.py EXTENSION.py"""
import importlib.util
import os
import shutil
import sys
import tempfile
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

# The extension is loaded from its file, as Nautilus loads it: here from a
# system data folder, with the user's own in a folder of this check.
scratch = tempfile.mkdtemp()
os.environ["XDG_DATA_HOME"] = os.path.join(scratch, "user")
system_copy = os.path.join(scratch, "system", "nautilus-python", "extensions",
                           "tarvok_nautilus.py")
users_copy = os.path.join(scratch, "user", "nautilus-python", "extensions", "tarvok_nautilus.py")
os.makedirs(os.path.dirname(system_copy))
shutil.copy(sys.argv[1], system_copy)


def load(path, program):
    module_source = importlib.util.spec_from_file_location("extension", path)
    module = importlib.util.module_from_spec(module_source)
    module_source.loader.exec_module(module)
    module.PROGRAM = program
    return module


extension = load(system_copy, "/bin/sh")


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

# The user's own copy (Registrate's) takes over from the system's; a copy
# whose program is gone offers nothing.
os.makedirs(os.path.dirname(users_copy))
shutil.copy(sys.argv[1], users_copy)
users = load(users_copy, "/bin/sh")
assert extension.TarvokMenu().get_file_items([packed]) == [], "the system's copy offers too"
assert [item.label for item in users.TarvokMenu().get_file_items([packed])] == \
    ["Extract here", "Pack into a .tvk file"]
gone = load(users_copy, os.path.join(scratch, "no-such-program"))
assert gone.TarvokMenu().get_file_items([packed]) == [], "a missing program is offered"
os.remove(users_copy)
assert len(extension.TarvokMenu().get_file_items([packed])) == 2
shutil.rmtree(scratch)
print("PASS")
