#!/usr/bin/env python3
"""Makes a torrent of a small folder with mktorrent, and writes what an independent reader finds
in it: the info hash, the title, the files and the trackers, one per line.

    torrent_fixture.py FOLDER    writes FOLDER/album.torrent and FOLDER/album.expected
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys


def decode(data, at=0):
    """One bencoded value at `at`: (value, end). Dictionaries keep their raw bytes."""
    lead = data[at:at + 1]
    if lead == b"i":
        end = data.index(b"e", at)
        return int(data[at + 1:end]), end + 1
    if lead == b"l":
        items, at = [], at + 1
        while data[at:at + 1] != b"e":
            item, at = decode(data, at)
            items.append(item)
        return items, at + 1
    if lead == b"d":
        start, entries, at = at, {}, at + 1
        while data[at:at + 1] != b"e":
            key, at = decode(data, at)
            entries[key], at = decode(data, at)
        entries[b"__raw__"] = data[start:at + 1]
        return entries, at + 1
    colon = data.index(b":", at)
    length = int(data[at:colon])
    return data[colon + 1:colon + 1 + length], colon + 1 + length


def main(folder):
    work = os.path.join(folder, "torrent_source")
    shutil.rmtree(work, ignore_errors=True)
    content = {"album/a.txt": 1000, "album/sub/b.bin": 70000, "album/sub/deeper/c.dat": 5,
               "album/\u6b4c.mp3": 20000}
    generator = random.Random(7)
    for name, size in content.items():
        path = os.path.join(work, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(bytes(generator.getrandbits(8) for _ in range(size)))
    torrent = os.path.join(folder, "album.torrent")
    if os.path.exists(torrent):
        os.remove(torrent)
    subprocess.run(["mktorrent", "-d", "-l", "15", "-a", "http://tracker.test/announce",
                    "-a", "http://backup.test/announce", "-o", torrent,
                    os.path.join(work, "album")], check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(work)

    with open(torrent, "rb") as file:
        root, end = decode(file.read())
    info = root[b"info"]
    lines = ["hash=" + hashlib.sha1(info[b"__raw__"]).hexdigest().upper(),
             "title=" + info[b"name"].decode()]
    for entry in info[b"files"]:
        path = "\\".join([info[b"name"].decode()] + [level.decode() for level in entry[b"path"]])
        lines.append("file=%d|%s" % (entry[b"length"], path))
    trackers = [url for tier in root.get(b"announce-list", []) for url in tier]
    for url in dict.fromkeys(trackers or [root[b"announce"]]):
        lines.append("tracker=" + url.decode())
    with open(os.path.join(folder, "album.expected"), "w", encoding="utf-8", newline="\n") as file:
        file.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
