#!/usr/bin/env python3
"""Writes a folder tree whose links lead back into it, for the playlist's folder scans.

    scan_tree_fixture.py FOLDER    writes FOLDER/scan_tree:
      a.mp3, sub/b.avi             the two media files
      sub/back -> ..               a loop to the tree's top
      sub/self -> .                a loop to its own folder
      twin -> sub                  a second way into sub
      gone -> missing              a link to nothing
"""
import os
import shutil
import sys


def main(folder):
    tree = os.path.join(folder, "scan_tree")
    shutil.rmtree(tree, ignore_errors=True)
    os.makedirs(os.path.join(tree, "sub"))
    for name in ("a.mp3", os.path.join("sub", "b.avi")):
        with open(os.path.join(tree, name), "wb") as out:
            out.write(b"x")
    os.symlink("..", os.path.join(tree, "sub", "back"), target_is_directory=True)
    os.symlink(".", os.path.join(tree, "sub", "self"), target_is_directory=True)
    os.symlink("sub", os.path.join(tree, "twin"), target_is_directory=True)
    os.symlink("missing", os.path.join(tree, "gone"), target_is_directory=True)


if __name__ == "__main__":
    main(sys.argv[1])
