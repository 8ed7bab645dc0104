#!/usr/bin/env python3
"""Every picture an engine object owns is held in an Orrery::TOwnedPicture
(platform/drawing/OwnedPicture.h), the one place where a picture learns its
owner.

A script's "DeleteAnimation", a game object made over a picture
("CreateObject") and "ReplaceAnimation" refuse a picture that has an owner
(luxSprite::GetOwner). A picture kept another way (a smart pointer, a bare
pointer with an "owns" flag) has no owner recorded: those calls let it
through, and the owner then draws a freed picture and deletes it a second
time. This check fails on engine code that holds a picture (luxSprite,
luxAnimation, CAnimation) in a smart pointer, and on a member that is a bare
pointer to one without a comment saying it is not owned.

Usage: check_picture_owners.py ROOT   (exit 1 and one line per place)
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from source_files import source_files  # noqa: E402

FOLDERS = ('Orrery', 'framework', 'gui', 'media', 'platform', 'screens', 'script', 'src', 'app', 'tools')
PICTURE = r'(?:const\s+)?(?:Orrery::)?(?:luxSprite|luxAnimation|CAnimation)'
SMART = re.compile(r'\b(?:unique_ptr|shared_ptr|make_unique|make_shared)\s*<\s*' + PICTURE + r'\s*>')
MEMBER = re.compile(r'^\s*' + PICTURE + r'\s*\*\s*m[A-Z]\w*\s*(?:=[^;]*)?;')
HOLDER = 'platform/drawing/OwnedPicture.h'


def main(root):
    found = []
    for path, rel in source_files(root, FOLDERS):
        if rel == HOLDER:
            continue
        with open(path, encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                code, _, comment = line.partition('//')
                if SMART.search(code):
                    found.append('%s:%d: a picture held in a smart pointer (use Orrery::TOwnedPicture)' %
                                 (rel, number))
                elif MEMBER.search(code) and 'not owned' not in comment:
                    found.append('%s:%d: a bare pointer to a picture: hold an owned one in an '
                                 'Orrery::TOwnedPicture, or say "not owned" in a comment on the line' %
                                 (rel, number))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
