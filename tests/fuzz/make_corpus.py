#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/<target>/.

Valid packed files of 0, 1 and several entries, and the damaged shapes a
reader meets: cut short in each field, size texts that do not convert or are
negative, names that would leave the output folder or name no file. Run it
again after changing the seeds; its output is committed.
"""
import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent


def entry(name: bytes, data: bytes, size_text: bytes = None):
    """One entry: its header length and its bytes."""
    if size_text is None:
        size_text = str(len(data)).encode()
    header = name + b"\\" + size_text
    return len(header) % 256, header + data


def packed(*entries, count=None, lengths=None, tail=b""):
    """A packed file of the entries; count and lengths may be overridden."""
    count = len(entries) if count is None else count
    lengths = [length for length, _ in entries] if lengths is None else lengths
    return bytes([count]) + bytes(lengths) + b"".join(body for _, body in entries) + tail


EXAMPLE = packed(entry(b"a.txt", b"abc"), entry(b"b.bin", b""))
SEVERAL = packed(
    entry(b"first.txt", b"hello\n"),
    entry(b"empty", b""),
    entry(b"slashes", b"\\" * 8),
    entry(b"first.txt", b"again"),
    entry(b"12:30.txt", bytes(range(256))),
)

PACKED = {
    "empty_file": b"",
    "zero_entries": b"\x00",
    "one_entry": packed(entry(b"a.txt", b"abc")),
    "two_entries_example": EXAMPLE,
    "several_entries": SEVERAL,
    "trailing_bytes": EXAMPLE + b"junk after the last entry",
    "full_count_empty_entries": packed(*[entry(b"e%d" % k, b"") for k in range(255)]),
    "cut_in_header_lengths": b"\x03\x07",
    "cut_before_separator": b"\x01\x07a.tx",
    "cut_in_size_text": b"\x01\x08a.txt\\1",
    "cut_in_data": b"\x01\x08a.txt\\10abc",
    "cut_in_second_entry": EXAMPLE[:16],
    "size_text_blank_after_digits": packed(entry(b"a", b"", b"1 "), tail=b"x"),
    "size_text_empty": packed(entry(b"a.txt", b"abc"), lengths=[6]),
    "size_text_hex": packed(entry(b"a", b"abc", b"$3"), entry(b"b", b"xy", b"0x2")),
    "size_text_sign_and_blanks": packed(entry(b"a", b"abc", b" +3")),
    "size_text_nul_ends_number": packed(entry(b"a", b"abc", b"3\x00z")),
    "size_negative": packed(entry(b"a", b"", b"-1"), entry(b"b", b"ok")),
    "size_largest_cut_short": packed(entry(b"a", b"abc", b"2147483647")),
    "size_out_of_range": packed(entry(b"a", b"", b"2147483648")),
    "header_length_wrapped": packed(entry(b"n" * 250, b"abcdef", b"6"), lengths=[1]),
    "name_longer_than_a_file_name": packed(entry(b"n" * 300, b"")),
    "name_climbing_folders": packed(entry(b"../../escaped", b"abc")),
    "name_absolute": packed(entry(b"/tmp/absolute", b"abc")),
    "name_folder_only": packed(entry(b"folder/", b"abc")),
    "name_empty": packed(entry(b"", b"abc")),
    "name_dot": packed(entry(b".", b"abc")),
    "name_dot_dot": packed(entry(b"..", b"abc")),
    "name_dot_dot_nul": packed(entry(b"..\x00", b"abc")),
    "name_with_nul": packed(entry(b"a\x00b", b"abc")),
    "name_with_colon": packed(entry(b"c:12:30.txt", b"abc")),
    "names_duplicate": packed(entry(b"same", b"first"), entry(b"same", b"second")),
    # Longer than 64 KiB: the output name is what follows the last "/", and
    # the size text is empty, for no header can hold such a name.
    "name_of_70000_bytes": packed(entry(b"n" * 69998 + b"/x", b""), lengths=[7]),
}

SIZE_TEXTS = {
    "zero": b"0",
    "decimal": b"12345",
    "largest": b"2147483647",
    "beyond_largest": b"2147483648",
    "smallest": b"-2147483648",
    "below_smallest": b"-2147483649",
    "leading_zeros": b"000000000000042",
    "blanks_and_plus": b"   +7",
    "blank_after_sign": b"+ 7",
    "blank_after_digits": b"7 ",
    "nul_ends_number": b"7\x00garbage",
    "nul_only": b"\x00",
    "empty": b"",
    "blanks_only": b"    ",
    "hex_dollar": b"$7fffffff",
    "hex_x_lower": b"xff",
    "hex_x_upper": b"X10",
    "hex_0x": b"0x80000000",
    "hex_0X_all_f": b"0XFFFFFFFF",
    "hex_negated": b"-$10",
    "hex_nine_digits": b"$100000000",
    "hex_leading_zeros": b"$0000000001",
    "hex_prefix_alone": b"0x",
    "dollar_alone": b"$",
    "sign_alone": b"-",
    "exponent": b"1e3",
    "tab_before": b"\t5",
}


# names: the first byte chooses replace (0), keep both (1) or refuse (2), and
# with 0x80 unpacking by positions; then entry names, one per line.
NAMES = {
    "one_name_from_two_folders": b"a.txt\ns/a.txt",
    "case_colon_and_trailing_dots": b"Readme.txt\nREADME.txt\n10:30.txt\n12:30.txt\nnotes\nnotes.\nnotes ",
    "numbered_names_met_later": b"a.txt\na.txt\na (2).txt\na (2).txt",
    "long_names_meeting": b"n" * 236 + b".txt\n" + b"n" * 236 + b".txt",
    "long_extension_meeting": b"a." + b"e" * 238 + b"\na." + b"e" * 238,
    "names_that_name_no_file": b"a\n.\nb\n..\nc/",
}


def write(folder: str, name: str, data: bytes):
    path = HERE / "corpus" / folder / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def main():
    shutil.rmtree(HERE / "corpus", ignore_errors=True)
    for name, data in PACKED.items():
        write("list", name, data)
        write("unpack_all", name, data)
    # unpack_entry: the first byte is the position.
    for position in range(0, 7):
        write("unpack_entry", f"several_entries_at_{position}", bytes([position]) + SEVERAL)
    for name, data in PACKED.items():
        write("unpack_entry", f"{name}_at_1", b"\x01" + data)
    write("unpack_entry", "example_at_largest_position", b"\xf2" + EXAMPLE)
    write("unpack_entry", "example_at_negative_position", b"\xf0" + EXAMPLE)
    write("unpack_entry", "cut_in_first_data_at_2", b"\x02" + EXAMPLE[:12])
    for name, data in SIZE_TEXTS.items():
        write("size_text", name, data)
    for name, names in NAMES.items():
        for choice, label in ((0, "replace"), (1, "keep_both"), (0x82, "refuse_by_positions")):
            write("names", f"{name}_{label}", bytes([choice]) + names)


if __name__ == "__main__":
    main()
