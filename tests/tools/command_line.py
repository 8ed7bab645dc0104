"""The shared check of a tool's command line: each case runs the tool in a
folder of its own and compares its exit code and what it writes; a mistake
also prints the usage on standard error. Imported by the tools' tests."""

import subprocess
import tempfile


def check_cases(tool, cases, error_code, usage, check_folder=None):
    """Runs every case (arguments, exit code, text expected on standard output,
    on standard error, then anything check_folder reads) and prints the
    failures; returns the exit code of the test. check_folder(what, folder,
    case, failures) looks at the folder the run leaves, while it exists."""
    failures = []
    for case in cases:
        args, code, out, err = case[:4]
        with tempfile.TemporaryDirectory(prefix='command-line-') as work:
            run = subprocess.run([tool] + args, cwd=work, capture_output=True, text=True, timeout=60)
            what = ' '.join(args) or '(no arguments)'
            if run.returncode != code:
                failures.append(f'{what}: exit code {run.returncode}, expected {code}')
            if out not in run.stdout or (not out and run.stdout):
                failures.append(f'{what}: standard output {run.stdout!r}, expected {out!r}')
            if err not in run.stderr or (not err and run.stderr):
                failures.append(f'{what}: standard error {run.stderr!r}, expected {err!r}')
            if code == error_code and usage not in run.stderr:
                failures.append(f'{what}: the usage is not on standard error')
            if check_folder:
                check_folder(what, work, case, failures)
    for line in failures:
        print('FAILED: ' + line)
    print(f'{len(cases)} cases, {len(failures)} failures')
    return 1 if failures else 0
