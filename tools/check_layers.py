#!/usr/bin/env python3
"""Checks the layer rule on the sources: a file may include the headers of its
own layer and of the layers its layer depends on (directly or through others),
as cmake/Layers.cmake lists them, never those of a layer above or beside it.

    tools/check_layers.py [SOURCE_ROOT]

Reads cmake/Layers.cmake (every lumaris_layer(name DIRS ... DEPS ...) call, in
order: a folder belongs to the first layer that names it or a folder above it,
the deepest folder named winning) and every .h/.hpp/.inl/.cpp file under the
layers' folders. An include is resolved as the compiler does: beside the file
first, then from the source root; includes of anything outside the layers'
folders (system and library headers) are not checked. Prints one line per
breach and exits 1 when there is any, 0 otherwise; 2 when Layers.cmake cannot
be read. Needs no build.
"""

import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.inl', '.cpp', '.cc')
LAYER_CALL = re.compile(r'^\s*lumaris_layer\s*\(([^)]*)\)', re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def read_layers(root):
    """[(name, [dirs], [deps])] in the order of cmake/Layers.cmake."""
    with open(os.path.join(root, 'cmake', 'Layers.cmake'), encoding='utf-8') as f:
        text = f.read()
    # Comments go first, so a call quoted in a comment is not read.
    text = re.sub(r'#[^\n]*', '', text)
    layers = []
    for call in LAYER_CALL.finditer(text):
        words = call.group(1).split()
        if not words or words[0] == 'name' or words[0].startswith('$'):
            continue  # the function's own definition
        name, part, dirs, deps = words[0], None, [], []
        for w in words[1:]:
            if w in ('DIRS', 'DEPS'):
                part = w
            elif part == 'DIRS':
                dirs.append(w.strip('/'))
            elif part == 'DEPS':
                deps.append(w)
        layers.append((name, dirs, deps))
    return layers


class LayerMap:
    def __init__(self, layers):
        self.order = {name: i for i, (name, _, _) in enumerate(layers)}
        # Folders are claimed in order: a later layer naming a folder that an
        # earlier one named too gets nothing of it.
        self.folders = {}
        for name, dirs, _ in layers:
            for d in dirs:
                self.folders.setdefault(d, name)
        direct = {name: [d for d in deps if d in self.order] for name, _, deps in layers}
        self.allowed = {}
        for name, _, _ in layers:
            seen, todo = {name}, list(direct[name])
            while todo:
                d = todo.pop()
                if d not in seen:
                    seen.add(d)
                    todo.extend(direct[d])
            self.allowed[name] = seen

    def layer_of(self, path):
        """The layer owning a path relative to the root ('/'-separated), or None."""
        best = None
        for folder, name in self.folders.items():
            if path.startswith(folder + '/') and (best is None or len(folder) > len(best[0])):
                best = (folder, name)
        return best[1] if best else None


def breaches(root):
    layers = read_layers(root)
    if not layers:
        raise ValueError('no lumaris_layer call in cmake/Layers.cmake')
    lm = LayerMap(layers)
    files = set()
    for folder in lm.folders:
        for base, _, names in os.walk(os.path.join(root, folder)):
            for f in names:
                if f.endswith(SOURCE_SUFFIXES):
                    files.add(os.path.relpath(os.path.join(base, f), root).replace(os.sep, '/'))
    found = []
    for rel in sorted(files):
        found.extend(_file_breaches(root, rel, lm.layer_of(rel), lm))
    return found


def _file_breaches(root, rel, layer, lm):
    out = []
    with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            name = m.group(1)
            target = None
            beside = os.path.normpath(os.path.join(os.path.dirname(rel), name)).replace(os.sep, '/')
            if os.path.isfile(os.path.join(root, beside)):
                target = beside
            elif os.path.isfile(os.path.join(root, name)):
                target = os.path.normpath(name).replace(os.sep, '/')
            if target is None:
                continue
            to = lm.layer_of(target)
            if to is None or to in lm.allowed[layer]:
                continue
            where = 'above' if lm.order[to] > lm.order[layer] else 'beside'
            out.append((rel, number, layer, target, to, where))
    return out


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    root = os.path.abspath(root)
    try:
        found = breaches(root)
    except (OSError, ValueError) as e:
        print(f'check_layers: {e}', file=sys.stderr)
        return 2
    for rel, number, layer, target, to, where in found:
        print(f'{rel}:{number}: layer {layer} includes "{target}" of layer {to}, '
              f'which lies {where} it (cmake/Layers.cmake)')
    if found:
        print(f'{len(found)} include(s) against the layer order', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
