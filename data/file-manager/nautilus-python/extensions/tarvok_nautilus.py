# Tarvok's commands in the Nautilus file manager (python3-nautilus):
# "Extract here" on packed files and "Pack into a .tvk file" on files, each
# running one batch command of the window program.
from gi.repository import GObject, Gio, Nautilus

PROGRAM = "tarvok"
PACKED_TYPE = "application/x-tarvok"


def _run(option, paths):
    Gio.Subprocess.new([PROGRAM, option, "--"] + paths, Gio.SubprocessFlags.NONE)


class TarvokMenu(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *arguments):
        # (files) since Nautilus 43, (window, files) before.
        files = arguments[-1]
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
