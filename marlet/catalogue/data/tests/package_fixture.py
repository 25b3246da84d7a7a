#!/usr/bin/env python3
"""Writes catalogue update packages whose entries Python's gzip module made, and what each entry
must unpack to, for the unpack's tests.

    package_fixture.py FOLDER    writes into FOLDER:
      package_members.dat        entries of several gzip members, with names and trailing bytes
      package_members/           the files it unpacks to
      package_damaged.dat        good entries, then one whose second member fails its check
      package_cut.dat            good entries, then one whose second member is cut short
"""
import gzip
import io
import os
import random
import shutil
import struct
import sys

MARK = b"1.0.0.1"


def member(data, name=None, level=9):
    """One gzip member; with a name, the header carries it as a file name."""
    out = io.BytesIO()
    with gzip.GzipFile(filename=name or "", mode="wb", fileobj=out, compresslevel=level,
                       mtime=0) as writer:
        writer.write(data)
    return out.getvalue()


def package(entries):
    body = MARK + bytes(29)
    for name, data in entries:
        encoded = name.encode("ascii")
        body += struct.pack("<I", len(encoded)) + encoded + struct.pack("<I", len(data)) + data
    return body


def main(folder):
    rng = random.Random(25)
    noise = bytes(rng.getrandbits(8) for _ in range(300000))
    text = b"".join(b"movie %d\r\n" % i for i in range(20000))
    pubinfo = [b"first member, ", b"second member, ", b"third member."]

    files = {
        "pubinfo.dat": b"".join(pubinfo),
        "pics\\1\\10.jpg": noise,
        "101.dat": text,
        "plain.txt": b"stored as it is",
        "empty.dat": b"",
    }
    entries = [
        ("pubinfo.dat", b"".join(gzip.compress(part) for part in pubinfo)),
        # Members of different levels, the first with a file name in its header.
        ("pics\\1\\10.jpg", member(noise[:100000], "10.jpg", 1) + member(noise[100000:200000]) +
         gzip.compress(noise[200000:], 6)),
        # What follows the last member without starting another is not part of the file.
        ("101.dat", gzip.compress(text[:5000]) + gzip.compress(text[5000:]) + b"trailing bytes"),
        ("plain.txt", files["plain.txt"]),
        ("empty.dat", b""),
    ]
    with open(os.path.join(folder, "package_members.dat"), "wb") as out:
        out.write(package(entries))
    expected = os.path.join(folder, "package_members")
    shutil.rmtree(expected, ignore_errors=True)
    for name, data in files.items():
        path = os.path.join(expected, *name.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)

    second = bytearray(gzip.compress(text[5000:]))
    second[-8] ^= 0xFF  # the member's CRC-32
    good = entries[:2]
    with open(os.path.join(folder, "package_damaged.dat"), "wb") as out:
        out.write(package(good + [("101.dat", gzip.compress(text[:5000]) + bytes(second))]))
    cut = gzip.compress(text[5000:])
    with open(os.path.join(folder, "package_cut.dat"), "wb") as out:
        out.write(package(good + [("101.dat", gzip.compress(text[:5000]) + cut[:len(cut) // 2])]))


if __name__ == "__main__":
    main(sys.argv[1])
