#!/usr/bin/python3
"""Generates the seeds in the plain form of the game's saves for the fuzz
harnesses: written with nothing escaped (quotes, ampersands, angle brackets and
carriage returns as they are), four blanks per level, CR LF on disk, each
checksum over the unescaped main element (the string hash of its bytes taken
as signed chars).

  fuzz/corpus/save_files/plain.bin   a players file and a state file, split by
                                     a zero byte, as the harness reads them
  fuzz/corpus/xml_reader/plain.xml   the state file alone

Run from anywhere:  /usr/bin/python3 tools/gen/make_save_seeds.py
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def checksum(text):
    h = 0
    for b in text.encode():
        b = b - 256 if b > 127 else b
        h ^= (b + 0x9E3779B9 + (h << 6) + (h >> 2)) & 0xFFFFFFFF
    return h - (1 << 32) if h >= 1 << 31 else h


def plain_file(root, main):
    """The root, the main element one level in, its checksum; CR LF line ends."""
    text = "<%s>\n    %s\n    <Checksum Value=\"%d\"/>\n</%s>" % (root, main.replace("\n", "\n    "),
                                                                 checksum(main), root)
    return text.replace("\n", "\r\n").encode()


def main():
    names = ["Tom & Jerry", "Say \"hi\"", "Zo\u00eb", "J.R."]
    players = "<Profiles CurrentPlayer=\"Tom & Jerry\">\n" + "".join(
        "    <Player Name=\"%s\"/>\n" % n for n in names) + "</Profiles>"
    state = ("<Data>\n    <Tags>\n        <Tag Name=\"Default\">\n"
             "            <State Name=\"A & B\" Value=\"x>y\"/>\n"
             "            <State Name=\"q\" Value=\"it's \"quoted\" \"/> or \" Value=\"\"/>\n"
             "            <State Name=\"cr\" Value=\"one\rtwo\"/>\n"
             "        </Tag>\n    </Tags>\n    <Preferences>\n"
             "        <MusicVolume>0.300000012</MusicVolume>\n        <Fullscreen>0</Fullscreen>\n"
             "    </Preferences>\n</Data>")
    seeds = {
        ("save_files", "plain.bin"): plain_file("Players", players) + b"\0" + plain_file("GameState", state),
        ("xml_reader", "plain.xml"): plain_file("GameState", state),
    }
    for (folder, name), data in seeds.items():
        path = os.path.join(ROOT, "fuzz", "corpus", folder, name)
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
