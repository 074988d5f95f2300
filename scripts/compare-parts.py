#!/usr/bin/python3
"""compare-parts.py OLD NEW CORPUS: splits every .docx of CORPUS with two builds of
quirelane-split in each mode and compares their parts: the same outcome and file names, every
entry but the main part byte-identical (inflated bytes and compression method), the main part
identical after XML canonicalisation (and counted when byte-identical too)."""
import multiprocessing
import os
import subprocess
import sys
import tempfile
import zipfile

from lxml import etree

MODES = [[], ["--at", "section-break"], ["--at", "page-break"], ["--standalone"],
         ["--standalone", "--at", "section-break"], ["--standalone", "--at", "page-break"]]
REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"


def main_part_name(z):
    rels = etree.fromstring(z.read("_rels/.rels"))
    for r in rels.iter("{%s}Relationship" % REL_NS):
        if r.get("Type", "").endswith("/officeDocument"):
            return r.get("Target").lstrip("/")
    return None


def canonical(data):
    parser = etree.XMLParser(resolve_entities=False, huge_tree=True)
    return etree.tostring(etree.fromstring(data, parser), method="c14n")


def run(binary, source, mode, out):
    r = subprocess.run([binary, *mode, "--out", out, "--", source], capture_output=True)
    return r.returncode, r.stderr.decode(errors="replace").replace(out, "OUT")


def compare(job):
    old, new, source, mode = job
    result = {"runs": 1, "parts": 0, "main_bytes_same": 0, "main_c14n_same": 0, "differences": []}
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        ra, rb = run(old, source, mode, a), run(new, source, mode, b)
        what = os.path.basename(source) + " " + " ".join(mode)
        if ra != rb:
            result["differences"].append(f"{what}: outcome {ra} vs {rb}")
            return result
        na, nb = sorted(os.listdir(a)), sorted(os.listdir(b))
        if na != nb:
            result["differences"].append(f"{what}: file names differ")
            return result
        for name in na:
            result["parts"] += 1
            with zipfile.ZipFile(os.path.join(a, name)) as za, \
                    zipfile.ZipFile(os.path.join(b, name)) as zb:
                ia, ib = za.infolist(), zb.infolist()
                if [i.filename for i in ia] != [i.filename for i in ib]:
                    result["differences"].append(f"{what} {name}: entry names differ")
                    continue
                main = main_part_name(za)
                for x, y in zip(ia, ib):
                    da, db = za.read(x), zb.read(y)
                    if x.filename == main:
                        if da == db:
                            result["main_bytes_same"] += 1
                            result["main_c14n_same"] += 1
                        elif canonical(da) == canonical(db):
                            result["main_c14n_same"] += 1
                        else:
                            result["differences"].append(f"{what} {name}: main part differs")
                    elif da != db or x.compress_type != y.compress_type:
                        result["differences"].append(f"{what} {name}: {x.filename} differs")
    return result


def main():
    old, new, corpus = sys.argv[1:4]
    sources = sorted(os.path.join(corpus, f) for f in os.listdir(corpus) if f.endswith(".docx"))
    jobs = [(old, new, s, m) for s in sources for m in MODES]
    total = {"runs": 0, "parts": 0, "main_bytes_same": 0, "main_c14n_same": 0, "differences": []}
    with multiprocessing.Pool(3) as pool:
        for r in pool.imap_unordered(compare, jobs):
            for k in ("runs", "parts", "main_bytes_same", "main_c14n_same"):
                total[k] += r[k]
            total["differences"] += r["differences"]
    print(f"{len(sources)} sources, {total['runs']} runs, {total['parts']} parts: main part "
          f"byte-identical in {total['main_bytes_same']}, identical after canonicalisation in "
          f"{total['main_c14n_same']}; {len(total['differences'])} differences")
    for d in sorted(total["differences"]):
        print("  " + d)
    return 1 if total["differences"] else 0


if __name__ == "__main__":
    sys.exit(main())
