"""Runs one of the repository's source checks (tools/check_*.py) on a small tree
that a test makes: the tests of the checks share it."""

import os
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


def run_check(check, files, copies=()):
    """Writes `files` ({path: text}) into a temporary tree, with copies of the
    repository's files named in `copies`, runs the check on it, and returns the
    finished process (exit code and output)."""
    with tempfile.TemporaryDirectory(prefix='check-tree-') as root:
        for name in copies:
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            shutil.copy(os.path.join(SOURCE, name), os.path.join(root, name))
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
        return subprocess.run([sys.executable, check, root], capture_output=True, text=True)
