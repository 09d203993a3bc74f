#!/usr/bin/env python3
"""Reads a CSV file with Python's csv module, as the reference for bench_csv.

Prints the best throughput of several passes in MB/s (10^6 bytes per second)."""
import csv
import os
import sys
import time


def main():
    path = sys.argv[1]
    passes = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    size = os.path.getsize(path)
    best = float("inf")
    fields = 0
    for _ in range(passes):
        start = time.perf_counter()
        with open(path, newline="", encoding="utf-8") as f:
            fields = 0
            for row in csv.reader(f, delimiter=",", quotechar='"'):
                fields += len(row)
        best = min(best, time.perf_counter() - start)
    print(f"{size / best / 1e6:.1f} {fields}")


if __name__ == "__main__":
    main()
