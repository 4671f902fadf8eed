# Tarvok's commands in the Nautilus file manager (python3-nautilus):
# "Extract here" on packed files and "Pack into a .tvk file" on files, each
# running one batch command of the window program. Nautilus loads this file
# from the user's data folder and from the system's alike: a copy that is not
# the user's own offers nothing while the user's is there (Registrate's, for
# the program it ran from), so each command shows once.
import os
import shutil

from gi.repository import GObject, Gio, Nautilus

PROGRAM = "tarvok"
PACKED_TYPE = "application/x-tarvok"


def _users_copy():
    data = os.environ.get("XDG_DATA_HOME", "")
    if not data.startswith("/"):
        data = os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(data, "nautilus-python", "extensions", os.path.basename(__file__))


def _offers_commands():
    users = _users_copy()
    if os.path.realpath(__file__) != os.path.realpath(users) and os.path.exists(users):
        return False
    # A program that is gone (a removed package) offers nothing.
    return shutil.which(PROGRAM) is not None


def _run(option, paths):
    Gio.Subprocess.new([PROGRAM, option, "--"] + paths, Gio.SubprocessFlags.NONE)


class TarvokMenu(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *arguments):
        # (files) since Nautilus 43, (window, files) before.
        files = arguments[-1]
        if not _offers_commands():
            return []
        paths = [item.get_location().get_path() for item in files]
        if not files or None in paths:
            return []
        items = []
        if all(item.get_mime_type() == PACKED_TYPE for item in files):
            items.append(self._item("TarvokMenu::ExtractHere", "Extract here", "--extract-here", paths))
        if not any(item.is_directory() for item in files):
            items.append(self._item("TarvokMenu::Pack", "Pack into a .tvk file", "--pack", paths))
        return items

    def _item(self, name, label, option, paths):
        item = Nautilus.MenuItem(name=name, label=label)
        item.connect("activate", lambda *_: _run(option, paths))
        return item
