#!/usr/bin/env python3
"""Damaged copies of the video fixtures, for the tests of the reader processes (test_readerpool,
test_cli, gui_test_getinfoavi).

Each file is a fixture of the folder above with a byte or a few changed. They were found by changing
random bytes of copies of the fixtures (one to sixteen bytes, many seeds) and reading each copy in
reelnook-reader: the copies that ended the reader or kept it busy were kept, and their changes cut
down to the bytes that are needed. The media library is not patched by us: a newer library may read
them well, and the tests that use them will then say so.

  make-damaged.py                          writes the files listed below from the fixtures
  make-damaged.py search READER [SECONDS]  looks for more (default 300 seconds) and prints each copy
                                           that crashes the reader or keeps it busy for 10 seconds
"""
import glob, os, random, select, struct, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.dirname(HERE)

# file, fixture it is made from, (offset, new byte) changes, what the library does with it
DAMAGED = [
    ("crash-mpeg4-aac-stats.mkv", "mpeg4-aac-stats.mkv", [(22822, 237)],
     "crashes (segmentation fault) in the quick pass over the Matroska file"),
    ("hang-h264-aac.mp4", "h264-aac.mp4", [(7436, 196)],
     "never finishes: the reader runs until its time limit"),
]


def make():
    for name, fixture, changes, _ in DAMAGED:
        data = bytearray(open(os.path.join(FIXTURES, fixture), "rb").read())
        for offset, byte in changes:
            data[offset] = byte
        open(os.path.join(HERE, name), "wb").write(data)
        print(name)


def search(reader, seconds):
    import time
    sources = sorted(f for f in glob.glob(os.path.join(FIXTURES, "*")) if os.path.isfile(f)
                     and os.path.getsize(f) > 100)
    work = tempfile.mkdtemp()
    start = lambda: subprocess.Popen([reader, "--memory-limit", str(1 << 30)], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    p = start()
    deadline = time.time() + seconds
    while time.time() < deadline:
        seed = random.randrange(1 << 30)
        rnd = random.Random(seed)
        source = rnd.choice(sources)
        data = bytearray(open(source, "rb").read())
        changes = []
        for _ in range(rnd.choice([1, 2, 4, 8, 16])):
            offset, byte = rnd.randrange(len(data)), rnd.randrange(256)
            data[offset] = byte
            changes.append((offset, byte))
        path = os.path.join(work, "copy" + os.path.splitext(source)[1])
        open(path, "wb").write(data)
        request = path.encode()
        try:
            p.stdin.write(struct.pack("<I", len(request)) + request)
            p.stdin.flush()
        except BrokenPipeError:
            p = start()
            continue
        ready, _, _ = select.select([p.stdout], [], [], 10)
        what = None
        if not ready:
            what = "keeps the reader busy"
            p.kill()
            p.wait()
        else:
            head = p.stdout.read(4)
            if len(head) < 4:
                what = "ends the reader (exit %d)" % p.wait()
            else:
                p.stdout.read(struct.unpack("<I", head)[0])
        if what:
            print(os.path.basename(source), changes, what, flush=True)
            p = start()
    p.kill()
    p.wait()


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "search":
        search(sys.argv[2], float(sys.argv[3]) if len(sys.argv) > 3 else 300)
    else:
        make()
