#!/usr/bin/python3
"""Packs the skin into a ZIP archive and copies it into the program folder.

usage: pack_skin.py SKIN_SOURCE_DIR OUTPUT_ZIP PROGRAM_DIR

The archive and the program folder get the same tree: skin/<layouts> and
default/<pictures>. Entries are sorted and dated 1980-01-01 so the archive is
the same on every build.
"""
import os
import shutil
import sys
import zipfile

FOLDERS = ("skin", "default")


def files(source):
    for folder in FOLDERS:
        root = os.path.join(source, folder)
        for dirpath, _, names in os.walk(root):
            for name in names:
                full = os.path.join(dirpath, name)
                yield full, os.path.relpath(full, source).replace(os.sep, "/")


def main():
    source, output, program = sys.argv[1:4]
    entries = sorted(files(source), key=lambda e: e[1])
    os.makedirs(os.path.dirname(output), exist_ok=True)
    tmp = output + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
        for full, rel in entries:
            info = zipfile.ZipInfo(rel, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(full, "rb") as f:
                z.writestr(info, f.read())
    os.replace(tmp, output)
    for full, rel in entries:
        target = os.path.join(program, rel)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(full, target)


if __name__ == "__main__":
    main()
