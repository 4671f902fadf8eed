"""Reads the file managers' command files as their readers do and checks that
each runs PROGRAM with the batch option and the file managers' address list:
GLib's key-file reader (Nemo, caja-actions, and Dolphin's desktop-entry
rules), the raw value that libfm (PCManFM, PCManFM-Qt) takes, Thunar's
uca.xml, and the Nautilus extension's PROGRAM; each command split by GLib's
shell rules, as the file managers split it.
Usage: file_manager_readers.py FOLDER PROGRAM ICON
FOLDER holds the files below their data-folder paths and Thunar/uca.xml."""
import ast
import os
import sys
import xml.etree.ElementTree as ElementTree

try:
    from gi.repository import GLib
except ImportError:
    print("SKIP: python3-gi is not installed (GLib's key-file reader)")
    sys.exit(77)

folder, program, icon = sys.argv[1], sys.argv[2], sys.argv[3]
faults = []
OPTIONS = {"tarvok-extract-here": "--extract-here", "tarvok-pack": "--pack"}


def expect(what, got, wanted):
    if got != wanted:
        faults.append(f"{what}: {got!r}, not {wanted!r}")


def expect_command(what, command, option, env_allowed=False):
    # The file managers expand "%%" to "%" when they put in the files.
    try:
        argv = GLib.shell_parse_argv(command)[1]
    except GLib.Error as error:
        faults.append(f"{what}: {command!r} does not split: {error.message}")
        return
    # A desktop entry's program whose path holds "%" is started through env.
    if env_allowed and "%" in program and argv[:1] == ["env"]:
        argv = argv[1:]
    expect(what, [word.replace("%%", "%") for word in argv], [program, option, "%U"])


def option_of(path):
    return OPTIONS[os.path.basename(path).split(".")[0].replace("_nautilus", "")]


def has_key(keys, group, key):
    return key in keys.get_keys(group)[0]


def key_file(path):
    keys = GLib.KeyFile()
    try:
        keys.load_from_file(path, GLib.KeyFileFlags.NONE)
    except GLib.Error as error:
        faults.append(f"{path}: GLib refuses it: {error.message}")
        return None
    return keys


seen = set()
for root, _, names in os.walk(folder):
    for name in names:
        path = os.path.join(root, name)
        relative = os.path.relpath(path, folder)
        if relative.startswith("kio/"):
            seen.add("dolphin")
            keys = key_file(path)
            if not keys:
                continue
            action = "Desktop Action " + keys.get_string("Desktop Entry", "Actions").rstrip(";")
            expect_command(relative, keys.get_string(action, "Exec"), option_of(path), True)
            expect(relative + " TryExec", keys.get_string("Desktop Entry", "TryExec"), program)
            expect(relative + " Icon", keys.get_string(action, "Icon"), icon)
        elif relative.startswith("nemo/"):
            seen.add("nemo")
            keys = key_file(path)
            if not keys:
                continue
            expect_command(relative, keys.get_string("Nemo Action", "Exec"), option_of(path))
            expect(relative + " Dependencies",
                   keys.get_string_list("Nemo Action", "Dependencies"), [program])
            expect(relative + " Icon-Name", keys.get_string("Nemo Action", "Icon-Name"), icon)
            # The package's step-aside ("tarvok") is no part of the user's own copy.
            expect(relative + " Conditions", has_key(keys, "Nemo Action", "Conditions"),
                   program == "tarvok")
        elif relative.startswith("file-manager/"):
            seen.add("file-manager-actions")
            keys = key_file(path)
            if not keys:
                continue
            profile = "X-Action-Profile " + keys.get_string("Desktop Entry", "Profiles").rstrip(";")
            expect_command(relative + " (caja)", keys.get_string(profile, "Exec"), option_of(path))
            expect_command(relative + " (libfm)", keys.get_value(profile, "Exec"), option_of(path))
            # libfm hides an action that has a TryExec, whatever it names.
            expect(relative + " TryExec", has_key(keys, profile, "TryExec")
                   or has_key(keys, "Desktop Entry", "TryExec"), False)
            expect(relative + " Icon", keys.get_string("Desktop Entry", "Icon"), icon)
        elif relative.startswith("nautilus-python/"):
            seen.add("nautilus")
            with open(path, encoding="utf-8") as source:
                tree = ast.parse(source.read())
            values = [ast.literal_eval(node.value) for node in tree.body
                      if isinstance(node, ast.Assign) and node.targets[0].id == "PROGRAM"]
            expect(relative + " PROGRAM", values, [program])
        elif relative == "Thunar/uca.xml":
            seen.add("thunar")
            actions = ElementTree.parse(path).getroot().findall("action")
            expect("Thunar's actions", sorted(a.findtext("unique-id") for a in actions),
                   sorted(OPTIONS))
            for action in actions:
                what = "Thunar " + action.findtext("unique-id")
                expect_command(what, action.findtext("command"), OPTIONS[action.findtext("unique-id")])
                expect(what + " icon", action.findtext("icon"), icon)
        else:
            faults.append(f"a file of no known file manager: {relative}")
expect("formats", sorted(seen),
       ["dolphin", "file-manager-actions", "nautilus", "nemo", "thunar"])
for fault in faults:
    print("FAIL:", fault)
print("PASS" if not faults else f"{len(faults)} faults")
sys.exit(1 if faults else 0)
