#!/usr/bin/env python3
"""Runs the hostile-input corpus through swayshot-tools and the headless game.

Every case must end with a clear message (a given part of the text) and the exit code it
expects; a program killed by a signal (a crash, a sanitizer abort) fails the case at once.
The large cases (600 KB of brackets, 100 000 keys, deep children) are made here at run time.

    run_corpus.py GROUP --tools PATH --game PATH --work DIR
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
SOURCE = os.path.dirname(os.path.dirname(HERE))

failures = []


# A cross build runs our programs through its emulator (qemu-user): set by --emulator.
EMULATOR = []
OUR_PROGRAMS = set()


def run(name, argv, expect_text, expect_exit="error", env=None, timeout=60):
    if argv and argv[0] in OUR_PROGRAMS:
        argv = EMULATOR + argv
    """Runs argv; checks the exit ("error": 1 to 125, or a number) and that the output holds expect_text."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    try:
        p = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace",
                           timeout=timeout, env=full_env)
    except subprocess.TimeoutExpired:
        failures.append(f"{name}: still running after {timeout} s: {' '.join(argv)}")
        return
    out = p.stdout + p.stderr
    if p.returncode < 0 or p.returncode > 125:
        failures.append(f"{name}: ended by a signal or abort (exit {p.returncode}):\n{out[-3000:]}")
        return
    ok_exit = (1 <= p.returncode <= 125) if expect_exit == "error" else p.returncode == expect_exit
    if not ok_exit:
        failures.append(f"{name}: exit {p.returncode}, expected {expect_exit}:\n{out[-3000:]}")
    elif expect_text not in out:
        failures.append(f"{name}: the output lacks {expect_text!r}:\n{out[-3000:]}")
    else:
        print(f"ok   {name}: exit {p.returncode}")


def fresh(path):
    if os.path.exists(path) and shutil.which("chattr"):  # what an interrupted run left immutable
        subprocess.run([shutil.which("chattr"), "-R", "-i", path], capture_output=True)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def expected_messages():
    out = {}
    with open(os.path.join(CORPUS, "expected.txt"), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, text = line.rstrip("\n").split("\t", 1)
                out[name] = text
    return out


def nested(depth, open_, close, inner="1"):
    return open_ * depth + inner + close * depth


def generated_cases():
    """name -> text of a start scene too large to keep in the repository."""
    brackets = nested(300000, "[", "]")  # 600 KB of nested brackets in a field
    yield "brackets-600k", '{"objects": [{"name": "Deep", "components": [{"type": "Camera", "fields": {"backgroundColor": ' \
        + brackets + "}}]}]}"
    keys = ", ".join(f'"k{i}": {i}' for i in range(100000))
    yield "keys-100k", '{"objects": [{"name": "Wide", ' + keys + "}]}"
    yield "children-10000-deep", '{"objects": [' + nested(10000, '{"name": "n", "children": [', "]}", "{}") + "]}"


def asset_cases(work):
    """name -> assets root holding the case as its start scene."""
    roots = {}
    for entry in sorted(os.listdir(os.path.join(CORPUS, "assets"))):
        src = os.path.join(CORPUS, "assets", entry)
        name = entry[:-5] if entry.endswith(".json") else entry
        root = fresh(os.path.join(work, name))
        if os.path.isdir(src):
            shutil.copytree(src, root, dirs_exist_ok=True)
        else:
            os.makedirs(os.path.join(root, "scenes"))
            shutil.copy(src, os.path.join(root, "scenes", "start.json"))
        roots[name] = root
    for name, text in generated_cases():
        root = fresh(os.path.join(work, name))
        os.makedirs(os.path.join(root, "scenes"))
        with open(os.path.join(root, "scenes", "start.json"), "w", encoding="utf-8") as f:
            f.write(text)
        roots[name] = root
    # The game starts with its game scene over the physics layers: give every case both, so the
    # hostile scene is what the game reads first.
    layers = os.path.join(SOURCE, "assets", "configs", "physics_layers.json")
    for root in roots.values():
        start = os.path.join(root, "scenes", "start.json")
        game = os.path.join(root, "scenes", "game.json")
        if os.path.exists(start) and not os.path.exists(game):
            shutil.copy(start, game)
        if not os.path.exists(os.path.join(root, "configs", "physics_layers.json")):
            os.makedirs(os.path.join(root, "configs"), exist_ok=True)
            shutil.copy(layers, os.path.join(root, "configs"))
    return roots


def group_assets(a):
    messages = expected_messages()
    roots = asset_cases(a.work)
    missing = set(messages) ^ set(roots)
    if missing:
        failures.append(f"cases and expected messages differ: {sorted(missing)}")
    for name, root in sorted(roots.items()):
        text = messages.get(name, "?")
        run(f"validate {name}", [a.tools, "validate", "--assets", root], text)
        run(f"game {name}", [a.game, "--headless", "--frames", "2", "--assets", root, "--data-dir", os.path.join(root, "data")],
            text)


def group_folder(a):
    """Entries the folder scan cannot read are named, never passed over as clean."""
    root = fresh(os.path.join(a.work, "folder"))
    os.makedirs(os.path.join(root, "configs"))
    os.symlink("loop-b.json", os.path.join(root, "configs", "loop-a.json"))
    os.symlink("loop-a.json", os.path.join(root, "configs", "loop-b.json"))
    os.symlink("/dev/null", os.path.join(root, "configs", "device.json"))
    os.mkfifo(os.path.join(root, "configs", "pipe.json"))
    run("validate a symlink loop", [a.tools, "validate", "--assets", root], "configs/loop-a.json: skipped: a symbolic link that loops")
    run("validate a device link", [a.tools, "validate", "--assets", root], "configs/device.json: skipped: a character device")
    run("validate a FIFO", [a.tools, "validate", "--assets", root], "configs/pipe.json: skipped: a FIFO")
    run("validate a named FIFO", [a.tools, "validate", "--assets", root, "configs/pipe.json"], "configs/pipe.json: a FIFO, not a regular file")


def group_cli(a):
    data = fresh(os.path.join(a.work, "cli-data"))
    game = [a.game, "--headless", "--data-dir", data]
    run("--frames 0", game + ["--frames", "0"], "--frames: expected a number of frames from 1 to 9223372036854775807, got 0")
    run("--frames abc", game + ["--frames", "abc"], "expected a number of frames from 1 to 9223372036854775807, got 'abc'")
    run("--seed -1", game + ["--seed", "-1"], "--seed: expected a seed from 0 to 18446744073709551615, got '-1'")
    run("--screenshot ''", [a.game, "--screenshot", "", "--data-dir", data], "--screenshot: expected a path for the PNG file, got an empty one")
    run("unknown tool", [a.tools, "frobnicate"], "unknown command 'frobnicate' (expected one of:")
    # An empty folder is refused, never read as the default one; a missing one is named itself.
    run("--data-dir ''", [a.game, "--headless", "--frames", "1", "--data-dir", ""], "--data-dir: expected a data folder, got an empty path")
    run("--assets ''", game + ["--frames", "1", "--assets", ""], "--assets: expected an assets folder, got an empty path")
    missing = os.path.join(a.work, "no-such-assets")
    run("--assets missing", game + ["--frames", "1", "--assets", missing], f"expected an assets folder, there is no folder {missing}")
    run("validate --assets ''", [a.tools, "validate", "--assets", ""], "--assets: expected an assets folder, got an empty path")
    run("make-sounds --out ''", [a.tools, "make-sounds", "--out", ""], "--out: expected a folder for the WAV files, got an empty path")
    run("analytics dump --data-dir ''", [a.tools, "analytics", "dump", "--data-dir", ""], "expected a data folder, got an empty path")
    folder = fresh(os.path.join(a.work, "read-only-assets"))
    os.makedirs(os.path.join(folder, "configs"))
    if set_immutable(os.path.join(folder, "configs"), True):
        run("new-asset into a read-only folder", [a.tools, "new-asset", "PlayerConfig", "--assets", folder],
            "(expected a folder the tool can write)")
    set_immutable(os.path.join(folder, "configs"), False)
    offscreen = {"SDL_VIDEODRIVER": "offscreen", "ASAN_OPTIONS": "detect_leaks=0"}
    run("--screenshot /dev/full", [a.game, "--screenshot", "/dev/full", "--frames", "2", "--data-dir", data],
        "cannot write /dev/full: not a regular file", env=offscreen)


def set_immutable(path, on):
    """Takes write access away even from root, where the file system allows it."""
    chattr = shutil.which("chattr")
    if not on and chattr:
        subprocess.run([chattr, "-i", path], capture_output=True)
    os.chmod(path, 0o500 if on else 0o700)
    if on and chattr and os.access(path, os.W_OK):
        subprocess.run([chattr, "+i", path], capture_output=True)
    return (not os.access(path, os.W_OK)) == on


def group_saves(a):
    game = [a.game, "--headless", "--frames", "2", "--assets", os.path.join(SOURCE, "assets")]

    # (A saved value nested too deep is read by the level manager, which the start scene does
    # not hold yet: the save service's own tests cover it.)

    # A store SQLite reports damaged goes aside with its journal, kept whole, and the game runs.
    data = fresh(os.path.join(a.work, "saves-damaged"))
    store = os.path.join(data, "preferences.sqlite3")
    with open(store, "wb") as f:
        f.write(b"not a database" * 600)
    with open(store + "-journal", "wb") as f:
        f.write(b"journal")
    run("a damaged store", game + ["--data-dir", data], "is damaged", expect_exit=0)
    aside = [n for n in os.listdir(data) if ".corrupt-" in n and not n.endswith("-journal")]
    journals = [n for n in os.listdir(data) if ".corrupt-" in n and n.endswith("-journal")]
    if len(aside) != 1 or len(journals) != 1:
        failures.append(f"a damaged store: expected it and its journal moved aside, found {sorted(os.listdir(data))}")

    # A -wal entry that cannot be opened: the start ends with the reason and the store stays.
    data = fresh(os.path.join(a.work, "saves-wal"))
    store = os.path.join(data, "preferences.sqlite3")
    run("store made", game + ["--data-dir", data], "headless run", expect_exit=0)
    with open(store, "rb") as f:
        before = f.read()
    os.mkdir(store + "-wal")
    run("a -wal entry that cannot be opened", game + ["--data-dir", data], "cannot open the preference store")
    with open(store, "rb") as f:
        if f.read() != before or any(".corrupt-" in n for n in os.listdir(data)):
            failures.append("a -wal entry that cannot be opened: the store was changed or moved aside")
    os.rmdir(store + "-wal")

    # A read-only store is said at the start, not at the first save.
    if set_immutable(store, True):
        run("a read-only store", game + ["--data-dir", data], "the file is read-only")
        set_immutable(store, False)
    else:
        set_immutable(store, False)
        print("skip a read-only store: write access cannot be taken away here")

    # A data directory that cannot be written.
    data = fresh(os.path.join(a.work, "saves-dir"))
    if set_immutable(data, True):
        run("an unwritable data directory", game + ["--data-dir", data], f"the folder {data} cannot be written")
        set_immutable(data, False)
    else:
        set_immutable(data, False)
        print("skip an unwritable data directory: write access cannot be taken away here")


def group_localization(a):
    root = fresh(os.path.join(a.work, "localization"))
    shutil.copytree(os.path.join(SOURCE, "assets", "localization"), os.path.join(root, "localization"))
    asset = os.path.join(root, "localization", "Localization.json")
    with open(asset, "rb") as f:
        before = f.read()
    fifo = os.path.join(a.work, "sheet-fifo.csv")
    if os.path.exists(fifo):
        os.remove(fifo)
    os.mkfifo(fifo)
    sheets = os.path.join(CORPUS, "sheets")
    cases = [
        ("shifted columns", os.path.join(sheets, "shifted.csv"), 'Header cell 2 ("english") names no language'),
        ("header only", os.path.join(sheets, "header-only.csv"), "The sheet has a header but no rows of texts"),
        ("empty sheet", os.path.join(sheets, "empty.csv"), "Localization file is corrupt."),
        ("no language", os.path.join(sheets, "no-language.csv"), "The header names no language"),
        ("sign-in page", os.path.join(sheets, "sign-in.html"), "The download is an HTML page"),
        ("a FIFO", fifo, "is a FIFO, not a regular file"),
        ("a FIFO by address", "file://" + fifo, "is a FIFO, not a regular file"),
    ]
    for name, url, text in cases:
        run(f"update-localization {name}", [a.tools, "update-localization", "--assets", root, "--url", url], text, timeout=20)
        with open(asset, "rb") as f:
            if f.read() != before:
                failures.append(f"update-localization {name}: the previous table was not kept")
                with open(asset, "wb") as w:
                    w.write(before)
    os.remove(fifo)


def group_settings(a):
    """Analytics settings whose numbers would turn the uploader into a flood: refused by validate
    and by the game's start, with the field and its range."""
    root = fresh(os.path.join(a.work, "settings"))
    shutil.copytree(os.path.join(SOURCE, "assets"), root, dirs_exist_ok=True)
    settings = os.path.join(root, "configs", "analytics_settings.json")
    with open(settings, encoding="utf-8") as f:
        base = json.load(f)
    cases = [
        ("retryInitialSeconds", 1e30, "fields/retryInitialSeconds: expected a number from 0.5 to 86400, got 1e+30"),
        ("retryInitialSeconds", 1e-30, "fields/retryInitialSeconds: expected a number from 0.5 to 86400, got 1e-30"),
        ("requestTimeoutSeconds", 3e38, "fields/requestTimeoutSeconds: expected a number from 1 to 600, got 3e+38"),
        ("maxOutboxRecords", 0, "fields/maxOutboxRecords: expected a number from 1 to 1000000, got 0"),
        ("batchSize", -1, "fields/batchSize: expected a number from 1 to 10000, got -1"),
    ]
    data = os.path.join(a.work, "settings-data")
    for field, value, text in cases:
        changed = json.loads(json.dumps(base))
        changed["fields"][field] = value
        with open(settings, "w", encoding="utf-8") as f:
            json.dump(changed, f)
        run(f"validate {field}={value}", [a.tools, "validate", "--assets", root, "configs/analytics_settings.json"], text)
        run(f"game {field}={value}", [a.game, "--headless", "--frames", "2", "--assets", root, "--data-dir", data], text)


def group_levels(a):
    """Level descriptions the builder must refuse quickly, naming file:line, and never write."""
    root = fresh(os.path.join(a.work, "levels"))
    assets = os.path.join(root, "assets")
    shutil.copytree(os.path.join(SOURCE, "assets"), assets)
    with open(os.path.join(SOURCE, "tools", "levels", "street.lvl"), encoding="utf-8") as f:
        street = f.read().splitlines(keepends=True)
    run_line = next(i for i, line in enumerate(street) if line.startswith("run "))
    level = os.path.join(assets, "levels", "street.json")
    with open(level, "rb") as f:
        before = f.read()
    cases = [
        ("a duplicated run line", street[:run_line + 1] + street[run_line:], "would not pass validate"),
        ("a height of 1e9", street + ["row 0 100 heights=6,8,1e9\n"],
         f"street.lvl:{len(street) + 1}: row: heights: expected a number from -5000 to 5000, got '1e9'"),
        ("a width of 1e308", street + ["street 0 10 width=1e308\n"], f"street.lvl:{len(street) + 1}: street: width: expected a number"),
        ("bad UTF-8", street + ["crate 1,0,\udcff0\n"], f"street.lvl:{len(street) + 1}: expected UTF-8 text, got the byte 0xff"),
    ]
    env = {"SWAYSHOT_ASSETS": assets}
    for name, lines, text in cases:
        descriptions = fresh(os.path.join(root, "descriptions"))
        with open(os.path.join(descriptions, "street.lvl"), "w", encoding="utf-8", errors="surrogateescape") as f:
            f.writelines(lines)
        run(f"build-levels {name}", [a.tools, "build-levels", "--descriptions", descriptions], text, env=env, timeout=30)
        with open(level, "rb") as f:
            if f.read() != before:
                failures.append(f"build-levels {name}: the level file was replaced")
        if any(n.endswith(".part") for n in os.listdir(os.path.dirname(level))):
            failures.append(f"build-levels {name}: a part file was left behind")


def fill(folder):
    """Writes a file into `folder` until its file system has no room left."""
    fd = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
    try:
        while os.write(fd, b"\0" * 4096) > 0:
            pass
    except OSError:
        pass
    finally:
        os.close(fd)


def group_disk(a):
    """A full disk is named as one, at the start and during play, and the bot does not report
    wins whose progress was not saved as a success. Needs a small file system of its own."""
    disk = fresh(os.path.join(a.work, "disk"))
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", disk], capture_output=True).returncode != 0:
        print("skip a full disk: no small file system can be mounted here")
        return
    try:
        data = os.path.join(disk, "full-at-start")
        os.makedirs(data)
        fill(disk)
        game = [a.game, "--headless", "--assets", os.path.join(SOURCE, "assets")]
        run("a full disk at the start", game + ["--frames", "2", "--data-dir", data], "the disk is full")
        os.remove(os.path.join(disk, "filler"))

        # The disk fills once the game has started: every save of the play then fails.
        data = os.path.join(disk, "full-in-play")
        argv = EMULATOR + game + ["--bot", "--levels", "1", "--data-dir", data]
        p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             errors="replace")
        out = ""
        for line in p.stdout:
            out += line
            if "Analytics SDK initialized" in line:
                fill(disk)
                break
        try:
            out += p.communicate(timeout=120)[0]
        except subprocess.TimeoutExpired:
            p.kill()
            failures.append("a full disk during the bot's play: still running after 120 s")
            return
        name = "a full disk during the bot's play"
        if not 1 <= p.returncode <= 125:
            failures.append(f"{name}: exit {p.returncode}, expected an error:\n{out[-3000:]}")
        elif "bot: the progress it reports was not saved" not in out or "the disk is full" not in out:
            failures.append(f"{name}: the output lacks the unsaved progress or the full disk:\n{out[-3000:]}")
        else:
            print(f"ok   {name}: exit {p.returncode}")
    finally:
        subprocess.run(["umount", disk], capture_output=True)


GROUPS = {"assets": group_assets, "folder": group_folder, "cli": group_cli, "saves": group_saves,
          "localization": group_localization, "settings": group_settings,
          "levels": group_levels, "disk": group_disk}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("group", choices=sorted(GROUPS))
    parser.add_argument("--tools", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--emulator", default="", help="a ;-separated command that runs our programs")
    a = parser.parse_args()
    EMULATOR[:] = [part for part in a.emulator.split(";") if part]
    OUR_PROGRAMS.update((a.tools, a.game))
    a.work = os.path.join(a.work, a.group)
    fresh(a.work)
    GROUPS[a.group](a)
    for f in failures:
        print("FAIL " + f, file=sys.stderr)
    if not failures:
        shutil.rmtree(a.work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
