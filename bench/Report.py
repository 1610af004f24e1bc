#!/usr/bin/env python3
"""Turns the suite's JSON output and the memory probe's lines into the report:
MB/s per operation, file and library (medians of the repetitions), AnsiXml's
ratio to each peer, the memory comparison and the state of every target.

usage: Report.py <benchmark json> <memory jsonl>

MB is 10^6 bytes of the text document; a ratio is AnsiXml's MB/s divided by
the peer's, so above 1 AnsiXml is faster.
"""
import json
import statistics
import sys
from collections import defaultdict

FILES = ["effects.xml", "panels.xml", "strings.xml"]
LARGE_FILES = ["attributes-100k.xml", "names-3m.xml", "blanks-100m.xml"]
PEERS = ["pugixml", "pugixml-keep", "pugixml-insitu", "tinyxml2", "libxml2"]
LIBRARIES = ["AnsiXml"] + PEERS
OPERATIONS = ["ParseString", "ParseFile", "Xml", "Save", "BinarySave", "BinaryLoad"]
# The peer operation that a binary operation of AnsiXml is measured against.
BINARY_BASE = {"BinaryLoad": "ParseString", "BinarySave": "Xml"}


def load_medians(path):
    """(operation, library, file) -> (MB/s, ms) of the median runs."""
    with open(path, encoding="utf-8") as stream:
        data = json.load(stream)
    medians = {}
    for run in data["benchmarks"]:
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        name = run.get("run_name", run["name"])
        parts = name.split("/")
        if len(parts) != 3:
            continue
        seconds = run["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
        medians[tuple(parts)] = (run.get("bytes_per_second", 0.0) / 1e6, seconds * 1e3)
    return medians


def load_memory(path):
    """(library, file name) -> probe figures."""
    memory = {}
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            line = line.strip()
            if not line:
                continue
            entry = json.loads(line)
            memory[(entry["library"], entry["file"].rsplit("/", 1)[-1])] = entry
    return memory


def cell(value, width=9, digits=1):
    return f"{value:>{width}.{digits}f}" if value is not None else " " * (width - 1) + "-"


def print_speed(medians):
    print("Speed, MB/s (median); ratio = AnsiXml / peer")
    for operation in OPERATIONS:
        libraries = [lib for lib in LIBRARIES if any((operation, lib, f) in medians for f in FILES)]
        print(f"\n{operation}")
        header = f"  {'file':<12}" + "".join(f"{lib:>15}" for lib in libraries)
        base_operation = BINARY_BASE.get(operation, operation)
        peers = [p for p in PEERS if any((base_operation, p, f) in medians for f in FILES)]
        if operation in BINARY_BASE:
            header += "".join(f"{'vs ' + p + ' ' + base_operation:>32}" for p in peers)
        else:
            header += "".join(f"{'x ' + p:>17}" for p in peers)
        print(header)
        for name in FILES:
            row = f"  {name:<12}"
            for lib in libraries:
                figure = medians.get((operation, lib, name))
                row += f"{cell(figure[0] if figure else None, 15)}"
            ours = medians.get((operation, "AnsiXml", name))
            for peer in peers:
                theirs = medians.get((base_operation, peer, name))
                ratio = ours[0] / theirs[0] if ours and theirs and theirs[0] else None
                width = 32 if operation in BINARY_BASE else 17
                row += cell(ratio, width, 2)
            print(row)
    run = medians.get(("TweakRun", "AnsiXml", "client10"))
    if run:
        print(f"\nTweakRun (default run on the 10x client, fresh copy each time): {run[1]:.2f} ms")


def print_memory(memory):
    if not memory:
        return
    print("\nMemory of a loaded document (MB = 10^6 bytes): heap peak during the load / heap retained / RSS growth")
    libraries = [lib for lib in ["AnsiXml", "pugixml", "tinyxml2", "libxml2"] if any((lib, f) in memory for f in FILES)]
    print(f"  {'file':<12}" + "".join(f"{lib:>26}" for lib in libraries) + f"{'AnsiXml/pugixml peak':>24}")
    for name in FILES:
        row = f"  {name:<12}"
        for lib in libraries:
            entry = memory.get((lib, name))
            if entry:
                text = f"{entry['peak'] / 1e6:.1f} / {entry['retained'] / 1e6:.1f} / {entry['rss'] / 1e6:.1f}"
            else:
                text = "-"
            row += f"{text:>26}"
        ours, theirs = memory.get(("AnsiXml", name)), memory.get(("pugixml", name))
        row += cell(ours["peak"] / theirs["peak"] if ours and theirs else None, 24, 2)
        print(row)


def print_large(medians, memory):
    """The large documents: time and MB/s per operation and library, and the
    heap peak of a load in bytes per byte of input."""
    if not any(name in LARGE_FILES for (_, _, name) in medians):
        return
    print("\nLarge documents: ms (MB/s) of the median run; memory peak of a file load, bytes per input byte")
    columns = [("ParseString", "AnsiXml"), ("ParseString", "pugixml"), ("ParseFile", "AnsiXml"),
               ("ParseFile", "pugixml"), ("BinaryLoad", "AnsiXml")]
    print(f"  {'file':<20}" + "".join(f"{op + ' ' + lib:>24}" for op, lib in columns) +
          "".join(f"{'peak/byte ' + lib:>20}" for lib in ["AnsiXml", "pugixml"]))
    for name in LARGE_FILES:
        row = f"  {name:<20}"
        for operation, library in columns:
            figure = medians.get((operation, library, name))
            text = f"{figure[1]:.1f} ({figure[0]:.0f})" if figure else "-"
            row += f"{text:>24}"
        for library in ["AnsiXml", "pugixml"]:
            entry = memory.get((library, name))
            size = entry.get("size") if entry else None
            row += cell(entry["peak"] / size if entry and size else None, 20, 2)
        print(row)


def print_targets(medians, memory):
    print("\nTargets")

    def mbps(operation, library, name):
        figure = medians.get((operation, library, name))
        return figure[0] if figure else None

    def check(label, pairs, factor=1.0, median_factor=None):
        ratios = [ours / theirs for ours, theirs in pairs if ours is not None and theirs]
        if not ratios:
            return
        worst = min(ratios)
        met = worst >= factor
        text = f"worst ratio {worst:5.2f} (needs {factor:.2f})"
        if median_factor is not None:
            median = statistics.median(ratios)
            met = met and median >= median_factor
            text += f", median {median:5.2f} (needs {median_factor:.2f})"
        print(f"  {label:<52} {text}: {'met' if met else 'MISSED'}")

    # pugixml with its default options and with those that keep what AnsiXml keeps.
    pugi_peers = ["pugixml", "pugixml-keep"]
    for operation in ["ParseString", "ParseFile"]:
        for peer in pugi_peers:
            check(f"{operation} vs {peer}",
                  [(mbps(operation, "AnsiXml", f), mbps(operation, peer, f)) for f in FILES], 0.9, 1.0)
        for peer in ["tinyxml2", "libxml2"]:
            check(f"{operation} vs {peer} (far faster)",
                  [(mbps(operation, "AnsiXml", f), mbps(operation, peer, f)) for f in FILES], 2.0)
    for peer in pugi_peers:
        check(f"Xml vs {peer} save", [(mbps("Xml", "AnsiXml", f), mbps("Xml", peer, f)) for f in FILES], 0.9)
        check(f"Save vs {peer} save_file", [(mbps("Save", "AnsiXml", f), mbps("Save", peer, f)) for f in FILES], 0.9)
    check("BinaryLoad vs pugixml text parse",
          [(mbps("BinaryLoad", "AnsiXml", f), mbps("ParseString", "pugixml", f)) for f in FILES], 2.0)
    check("BinarySave vs pugixml save",
          [(mbps("BinarySave", "AnsiXml", f), mbps("Xml", "pugixml", f)) for f in FILES])
    for figure in ["retained", "peak"]:
        pairs = []
        for name in FILES:
            ours, theirs = memory.get(("AnsiXml", name)), memory.get(("pugixml", name))
            if ours and theirs:
                pairs.append((theirs[figure], ours[figure]))  # inverted: lower is better
        check(f"heap {figure} (pugixml / AnsiXml)", pairs)
    run = medians.get(("TweakRun", "AnsiXml", "client10"))
    if run:
        state = "met" if run[1] < 100 else "MISSED"
        print(f"  {'default tweak run on the 10x client < 100 ms':<64} {run[1]:8.2f} ms: {state}")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    medians = load_medians(sys.argv[1])
    memory = load_memory(sys.argv[2])
    print_speed(medians)
    print_memory(memory)
    print_large(medians, memory)
    print_targets(medians, memory)
    return 0


if __name__ == "__main__":
    sys.exit(main())
