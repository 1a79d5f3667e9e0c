#!/usr/bin/env python3
"""mutate_drawings.py OUT_DIR COUNT SEED_FILE...: writes COUNT damaged drawings made from the seed
drawings into OUT_DIR, in folders of 250 (M000, M001, ...) named M0000000.DWG ... so that the
classic command line reaches them by a wildcard. The same arguments give the same bytes: every
mutant draws from a random generator seeded by its number.

Each mutant is a seed with one to four of: bytes overwritten with random or edge values, a
16-bit word set to 0, 1, 0x7FFF, 0x8000 or 0xFFFF (record lengths, counts, flags), a 32-bit
word changed (section addresses, jump targets), the file cut short, a stretch repeated or
removed. The edits favour the first few kilobytes, where the header, the tables and the first
records lie."""
import os
import random
import sys

PER_FOLDER = 250


def pick_offset(rng, size):
    if size <= 1:
        return 0
    if rng.random() < 0.6:
        return rng.randrange(min(size, 4096))
    return rng.randrange(size)


def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        if not data:
            break
        kind = rng.randrange(7)
        at = pick_offset(rng, len(data))
        if kind == 0:
            for _ in range(rng.randint(1, 8)):
                data[pick_offset(rng, len(data))] = rng.randrange(256)
        elif kind == 1:
            data[at] ^= 1 << rng.randrange(8)
        elif kind == 2 and at + 2 <= len(data):
            word = rng.choice([0, 1, 0x7FFF, 0x8000, 0xFFFF, rng.randrange(65536)])
            data[at:at + 2] = word.to_bytes(2, "little")
        elif kind == 3 and at + 4 <= len(data):
            value = int.from_bytes(data[at:at + 4], "little")
            value = rng.choice([0, 0xFFFFFFFF, 0x80000000 | (value & 0x03FFFFFF),
                                value + rng.randint(-64, 64), rng.randrange(1 << 32)])
            data[at:at + 4] = (value & 0xFFFFFFFF).to_bytes(4, "little")
        elif kind == 4:
            del data[max(1, at):]
        elif kind == 5:
            length = rng.randint(1, 64)
            data[at:at] = data[at:at + length]
        else:
            del data[at:at + rng.randint(1, 64)]
    return bytes(data)


def main():
    out_dir, count, seeds = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    seed_bytes = []
    for path in sorted(seeds):
        with open(path, "rb") as f:
            seed_bytes.append(f.read())
    for number in range(count):
        rng = random.Random(number * 7919 + 17)
        folder = os.path.join(out_dir, "M%03d" % (number // PER_FOLDER))
        os.makedirs(folder, exist_ok=True)
        data = mutate(rng, seed_bytes[rng.randrange(len(seed_bytes))])
        with open(os.path.join(folder, "M%07d.DWG" % number), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
