#!/usr/bin/env python3
"""Runs the sample game (the runner, headless) on save folders made of damaged
or hostile files, generated here at test time, and checks that each gives one
clear log row naming the file, that the title is shown and the game goes on
(it saves its profiles again), in bounded time and memory.

  hostile_saves.py CASE RUNNER GAME WORK_FOLDER

Cases:
  deep_players   a players file of 200,000 nested elements (1.4 MB): it crashed
                 the game before the title at every start
  deep_state     a state file of 200,000 nested elements
  folder_players a folder where the players file should be: it aborted the game
  large_players  a 9 MB players file (the 50 MB one took 1 GB of memory)
  cr_name        a player named "cr<CR>name" saved by the game itself: every
                 profile was set aside at the next start
  unusable       the user's data folder cannot be written: the game saved
                 elsewhere without a word
  plain_form     stored saves written with nothing escaped ("Tom & Jerry",
                 "x>y", a quote in a value), each checksum over that form, the
                 state files named by the names unchanged ("Zo\u00eb_state.xml"): the
                 players file was judged corrupt and every file set aside
  unreadable     a loop of links in the players file's place: it was taken for
                 no file, and the next save replaced every profile by "Player"
  planted_link   a link planted as "users.xml.tmp": the save wrote through it
                 into the file it names and renamed the link over the players
                 file
  shared_file    "Cid_state.xml" is a second name of Ann's state file (a hard
                 link, as names that differ in case are one file where the file
                 system ignores case): "Cid" is refused with a row, where it
                 was made on it
  migrated_refused  "Zo\u00eb" is read from the file an earlier version named
                 "Zo%C3%AB_state.xml", and her save is refused (a script grew
                 her state past 8 MB): she was written out of the players file
                 and the next start no longer listed her
  empty_values   a script grows "Ben" to 3,000,000 empty values: each save
                 made his whole file (1.7 GB) before refusing it
"""
import os
import resource
import shutil
import subprocess
import sys

MAX_RSS_MB = 1024
HANG_SECONDS = 300  # only a hung game reaches this
TAIL = os.path.join("QVR Game Studios", "Lumaris - Tidesong", "SE")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def run(runner, game, work, name, save_root, lines, frames=12, env_extra=None):
    """One run of the sample game; returns (exit code, Log.html text)."""
    inputs = os.path.join(work, name + "-input.txt")
    # The intro is skipped, so the title comes at once.
    write(inputs, "0 lua SampleIntro.End()\n" + "".join(l + "\n" for l in lines))
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    env.update(env_extra or {})
    cmd = [runner, "--game", game, "--frames", str(frames), "--save-root", save_root, "--input", inputs]
    try:
        rc = subprocess.run(cmd, cwd=work, env=env, timeout=HANG_SECONDS, stdout=subprocess.DEVNULL).returncode
    except subprocess.TimeoutExpired:
        return "hung", ""
    return rc, log_text(env_extra, save_root)


def log_text(env_extra, save_root):
    root = save_root
    if env_extra and "XDG_STATE_HOME" in env_extra:
        root = env_extra["XDG_STATE_HOME"]
    path = os.path.join(root, TAIL, "Log.html")
    with open(path, encoding="utf-8", errors="replace", newline="") as f:
        return f.read()


def plain_file(root, main):
    """A save in the plain form: nothing escaped, four blanks per level, the
    checksum (the string hash of the main element's bytes, signed) over the
    main element at indent zero, CR LF on disk."""
    h = 0
    for b in main.encode():
        b = b - 256 if b > 127 else b
        h ^= (b + 0x9E3779B9 + (h << 6) + (h >> 2)) & 0xFFFFFFFF
    checksum = h - (1 << 32) if h >= 1 << 31 else h
    indented = main.replace("\n", "\n    ")
    text = "<%s>\n    %s\n    <Checksum Value=\"%d\"/>\n</%s>" % (root, indented, checksum, root)
    return text.replace("\n", "\r\n").encode()


def plain_saves(data):
    """Three players in the plain form; "Tom & Jerry", current, has started twice."""
    names = ["Tom & Jerry", "Zo\u00eb", "J.R."]
    players = "<Profiles CurrentPlayer=\"Tom & Jerry\">\n" + "".join(
        "    <Player Name=\"%s\"/>\n" % n for n in names) + "</Profiles>"
    write(os.path.join(data, "users.xml"), plain_file("Players", players))
    prefs = "".join("        <%s>%s</%s>\n" % (k, v, k) for k, v in (
        ("MusicVolume", "0.5"), ("SoundVolume", "0.300000012"), ("VoiceVolume", "0.5"), ("Fullscreen", "0"),
        ("Widescreem", "0"), ("CustomWidescreem", "0"), ("CustomCursor", "1")))
    state = ("<Data>\n    <Tags>\n        <Tag Name=\"Default\">\n"
             "            <State Name=\"Found\" Value=\"A & B\"/>\n"
             "            <State Name=\"Said\" Value=\"x>y \"quoted\"\"/>\n"
             "        </Tag>\n        <Tag Name=\"Sample\">\n"
             "            <State Name=\"Starts\" Value=\"2\"/>\n"
             "        </Tag>\n    </Tags>\n    <Preferences>\n" + prefs +
             "    </Preferences>\n</Data>")
    for n in names:
        write(os.path.join(data, n + "_state.xml"), plain_file("GameState", state))


def main():
    case = sys.argv[1]
    runner, game, work = (os.path.abspath(p) for p in sys.argv[2:5])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    save_root = os.path.join(work, "save")
    data = os.path.join(save_root, TAIL, "data")
    users = os.path.join(data, "users.xml")
    deep = b"<GameState>" * 200000
    wants = ["title screen shown"]
    second = []
    env_extra = None
    failures = []

    # A first run makes the profiles "Ann" (current) and "Ben" the usual way.
    first = ['1 lua SampleProfiles.Create("Ben") SampleProfiles.Create("Ann")']
    zoe = "Zo\u00eb"
    if case == "cr_name":
        first = ['1 lua SampleProfiles.Create("cr\\rname")']
    elif case == "migrated_refused":
        first = ['1 lua SampleProfiles.Create("Ben") SampleProfiles.Create("Zo\\195\\171") '
                 'GM:GetPlayer("Zo\\195\\171").gameState:AddState("Found", "Shell") SampleProfiles.Create("Ann")']
    elif case == "unusable":
        if os.path.isdir("/var/games") and os.access("/var/games", os.W_OK):
            print("SKIPPED: the shared game folder /var/games can be written here and would serve")
            return 77
        first = []
        # A file where the save folder's first level should be: nothing can be made below it.
        write(os.path.join(save_root, "QVR Game Studios"), "not a folder")
        env_extra = {"XDG_STATE_HOME": os.path.join(work, "state")}
        used = os.path.join(work, "state", TAIL) + "/"
        wants += ["The save folder %s/%s/ cannot be written; the game saves in %s instead" %
                  (save_root, TAIL, used)]
    if first:
        rc, _ = run(runner, game, work, "first", save_root, first)
        if rc != 0:
            failures.append("the first run ended with %s" % rc)

    if case == "deep_players":
        write(users, deep)
        wants += ["The players file %s is damaged (elements nested more than 32 levels deep)" % users,
                  "profiles: profiles list corrupted"]
    elif case == "deep_state":
        write(os.path.join(data, "Ben_state.xml"), deep)
        wants += ["The state file of player &quot;Ben&quot; is damaged (elements nested more than 32 levels "
                  "deep): " + os.path.join(data, "Ben_state.xml"), "profiles: profile corrupted:Ben", "profile Ann, "]
    elif case == "folder_players":
        os.remove(users)
        os.makedirs(os.path.join(users, "inside"))
        wants += ["The players file %s is damaged (a folder, not a file)" % users,
                  "profiles: profiles list corrupted"]
    elif case == "large_players":
        # Just over the 8 MB bound, in the players file's own form.
        entry = b'        <Player Name="Player number %07d"/>\r\n'
        write(users, b"<Players>\r\n    <Profiles>\r\n" + b"".join(entry % i for i in range(200000)) +
              b"    </Profiles>\r\n</Players>")
        wants += ["The players file %s is damaged (larger than 8 MB)" % users, "profiles: profiles list corrupted"]
    elif case == "cr_name":
        wants += ["profile cr\rname, "]
    elif case == "plain_form":
        for f in os.listdir(data):
            os.remove(os.path.join(data, f))
        plain_saves(data)
        wants += ["profile Tom &amp; Jerry, start 3, music 0.50, sound 0.30"]  # as Log.html writes it
    elif case == "unreadable":
        os.rename(users, users + ".kept")
        os.symlink("users.xml", users)
        wants += ["The players file %s cannot be opened: Too many levels of symbolic links; it is kept as it is, "
                  "and nothing is saved in this run" % users, "profiles: profiles list unreadable"]
        kept_states = {f: open(os.path.join(data, f), "rb").read() for f in os.listdir(data) if f.endswith("_state.xml")}
    elif case == "planted_link":
        outside = os.path.join(work, "outside.txt")
        write(outside, "precious")
        os.symlink(outside, users + ".tmp")
    elif case == "shared_file":
        os.link(os.path.join(data, "Ann_state.xml"), os.path.join(data, "Cid_state.xml"))
        wants += ["Player &quot;Cid&quot; not added: its state file %s is that of player &quot;Ann&quot;" %
                  os.path.join(data, "Cid_state.xml")]
    elif case == "migrated_refused":
        os.rename(os.path.join(data, zoe + "_state.xml"), os.path.join(data, "Zo%C3%AB_state.xml"))
        grow = 'for i = 1, 9 do s:AddState("Blob", string.rep("x", 1048576)) end'
        second = ['3 lua local s = GM:GetPlayer("Zo\\195\\171").gameState ' + grow]
        wants += ["Cannot save player &quot;%s&quot;: not written: %s would be larger than 8 MB to read back" %
                  (zoe, os.path.join(data, zoe + "_state.xml"))]
    elif case == "empty_values":
        second = ['3 lua local s = GM:GetPlayer("Ben").gameState for i = 1, 3000000 do s:AddState("", "") end']
        wants += ["Cannot save player &quot;Ben&quot;: not written: %s would be larger than 8 MB to read back" %
                  os.path.join(data, "Ben_state.xml")]
    elif case != "unusable":
        raise SystemExit("unknown case " + case)

    # The second run meets the damage; it must show the title, keep running and save.
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    rc, log = run(runner, game, work, "second", save_root, second + ['5 lua SampleProfiles.Create("Cid")'],
                  env_extra=env_extra)
    peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
    print("peak memory of the runs: %d MB" % peak_mb)
    if rc != 0:
        failures.append("the second run ended with %s" % rc)
    this_run = log.split("Computername: ")[-1]
    for w in wants:
        if w not in this_run:
            failures.append("Log.html lacks: " + w)
    if case in ("cr_name", "unusable", "plain_form", "planted_link", "shared_file") and "Lua: profiles: " in this_run:
        failures.append("the profiles were judged damaged")
    if case == "unreadable":
        # Nothing was written over the kept files; with the players file
        # readable again every profile is there.
        if not os.path.islink(users):
            failures.append("the link in the players file's place was replaced")
        after = {f: open(os.path.join(data, f), "rb").read() for f in os.listdir(data) if f.endswith("_state.xml")}
        if any(after.get(f) != b for f, b in kept_states.items()):
            failures.append("a state file was changed or deleted")
        os.remove(users)
        os.rename(users + ".kept", users)
    elif case in ("migrated_refused", "empty_values"):
        pass  # the grown player's save is refused, and SavePlayers says so
    elif "Lua: the profiles could not be saved" in this_run:
        failures.append("the game could not save its profiles after the damage")
    if case == "planted_link":
        if open(outside).read() != "precious" or os.path.islink(users):
            failures.append("the save wrote through the planted link")
    if case == "shared_file" and not os.path.exists(os.path.join(data, "Cid_state.xml")):
        failures.append("the second name of Ann's file was deleted")
    if peak_mb > MAX_RSS_MB:
        failures.append("a run used %d MB, more than %d MB" % (peak_mb, MAX_RSS_MB))
    # What the second run saved loads whole at the next start.
    if case != "unusable":
        # Zo\u00eb is listed, with what she found, and still in the file she was read from.
        check = ['1 lua local z = GM:GetPlayer("Zo\\195\\171") '
                 'Log("Zoe: " .. (z and tostring(z.gameState:HasState("Found")) or "not listed"))']
        rc, log = run(runner, game, work, "third", save_root, check if case == "migrated_refused" else [])
        third = log.split("Computername: ")[-1]
        if case == "migrated_refused" and "Lua: Zoe: true" not in third:
            failures.append("the third run did not list Zo\u00eb with her progress")
        current = "Ann" if case in ("unreadable", "shared_file") else "Cid"
        if rc != 0 or "Lua: profiles: " in third or "Lua: profile %s, " % current not in third:
            failures.append("the third run did not load the saved profiles whole (exit %s)" % rc)
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
