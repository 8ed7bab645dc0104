#!/usr/bin/env python3
"""The runner's lines in the script reference: every input event and every
expectation that the runner reads (tools/runner/RunnerSupport.cpp) has a row in
the tables of docs/script-api.md, section "The runner", which the runner's
--help names. A kind added to the runner without its row fails here.

    runner_tables_test.py REPOSITORY
"""

import re
import sys


def main(root):
    with open(root + '/tools/runner/RunnerSupport.cpp', encoding='utf-8') as f:
        source = f.read()
    with open(root + '/docs/script-api.md', encoding='utf-8') as f:
        page = f.read()
    start = page.find('\n## The runner\n')
    end = page.find('\n### The runner\'s functions\n')
    if start < 0 or end < start:
        print('docs/script-api.md: no section "The runner"')
        return 1
    section = page[start:end]
    parse_input = source[source.find('bool ParseInputFile'):source.find('bool ParseExpectFile')]
    parse_expect = source[source.find('bool ParseExpectFile'):]
    parse_expect = parse_expect[:parse_expect.find('\n}\n')]
    events = set(re.findall(r'k == "([a-z-]+)"', parse_input))
    expectations = set(re.findall(r'kind [!=]= "([a-z-]+)"', parse_expect))
    if len(events) < 10 or len(expectations) < 15:
        print('the runner\'s kinds were not found in RunnerSupport.cpp (%d events, %d expectations)'
              % (len(events), len(expectations)))
        return 1
    rows = re.findall(r'^\| `([^`]*)`', section, re.M)
    # A row may name several lines: "`F keydown VK [MODS]`, `F keyup VK [MODS]`".
    named = set()
    for line in re.findall(r'^\|([^|]*)\|', section, re.M):
        for cell in re.findall(r'`([^`]*)`', line):
            words = cell.split()
            if words and words[0] == 'F' and len(words) > 1:
                named.add(('event', words[1]))
            elif words:
                named.add(('expectation', words[0]))
    missing = sorted(['input line `F %s`' % k for k in events if ('event', k) not in named] +
                     ['expectation `%s`' % k for k in expectations if ('expectation', k) not in named])
    for m in missing:
        print('docs/script-api.md, "The runner": no row for the %s' % m)
    if not rows:
        print('docs/script-api.md, "The runner": no table rows')
        return 1
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
