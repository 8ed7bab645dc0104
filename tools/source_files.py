"""The engine's source files under some folders of the repository, for the checks
that read them (tools/check_*.py)."""
import os


def source_files(root, folders, suffixes=('.cpp', '.h')):
    """(path, path relative to root) of every file with one of the suffixes."""
    for folder in folders:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith(suffixes):
                    path = os.path.join(base, name)
                    yield path, os.path.relpath(path, root)
