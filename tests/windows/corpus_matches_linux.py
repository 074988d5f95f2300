#!/usr/bin/env python3
"""Splits every corpus document with the Linux quirelane-split and with quirelane-split.exe under
Wine, at the style the Linux build's --list-styles names first and with --standalone, and checks
that both write the same files, each with the same zip entries in the same order: names,
compression, CRC, sizes and compressed bytes (not timestamps)."""
import os
import subprocess
import sys
import tempfile
import zipfile

linux_split, windows_split, corpus = sys.argv[1:4]
wine = os.environ.get("QUIRELANE_WINE", "wine")


def run(command, cwd):
    # Into files, not pipes: a wineserver that Wine starts keeps a pipe it inherits open.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=600)
        err.seek(0)
        return subprocess.CompletedProcess(command, done.returncode, None, err.read())


def entries(path):
    with zipfile.ZipFile(path) as archive, open(path, "rb") as raw:
        listed = []
        for info in archive.infolist():
            raw.seek(info.header_offset + 26)
            name_length = int.from_bytes(raw.read(2), "little")
            extra_length = int.from_bytes(raw.read(2), "little")
            raw.seek(info.header_offset + 30 + name_length + extra_length)
            listed.append((info.filename, info.compress_type, info.CRC, info.file_size,
                           info.compress_size, raw.read(info.compress_size)))
        return listed


documents = []
if os.path.isdir(corpus):
    documents = sorted(f for f in os.listdir(corpus)
                       if f.endswith((".docx", ".docm", ".dotx", ".dotm")))
if not documents:
    print(f"no corpus documents in {corpus}")
    sys.exit(77)
failures = []
compared = 0
with tempfile.TemporaryDirectory() as work:
    for document in documents:
        source = os.path.join(corpus, document)
        for options in ([], ["--standalone"]):
            label = " ".join([document] + options)
            out_linux = tempfile.mkdtemp(dir=work)
            out_windows = tempfile.mkdtemp(dir=work)
            linux = run([linux_split, *options, "--out", out_linux, source], work)
            windows = run([wine, windows_split, *options, "--out", out_windows, source], work)
            if linux.returncode != windows.returncode:
                failures.append(f"{label}: exit {linux.returncode} on Linux, "
                                f"{windows.returncode} on Windows: {windows.stderr[-400:]!r}")
                continue
            names = sorted(os.listdir(out_linux))
            if sorted(os.listdir(out_windows)) != names:
                failures.append(f"{label}: files {names} on Linux, "
                                f"{sorted(os.listdir(out_windows))} on Windows")
                continue
            for name in names:
                a = entries(os.path.join(out_linux, name))
                b = entries(os.path.join(out_windows, name))
                if a != b:
                    differ = [x[0] for x, y in zip(a, b) if x != y] or ["(entry count)"]
                    failures.append(f"{label}: {name} differs in {differ[:5]}")
                compared += 1
for failure in failures:
    print("FAILED:", failure)
print(f"{compared} parts of {len(documents)} documents compared")
print(f"{compared - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
