#!/usr/bin/env python3
"""Plants single-line faults in a copy of the source tree, one at a time,
builds it (release) and runs the test suite on it: each fault should make
some test fail. The faults are listed in planted_faults.txt beside this
script, one per line:

    TAG description|file|old text ==> new text

where "\\n" in old or new text stands for a line break. Every fault is
checked before anything is built: one whose old text is not found exactly
once in its file cannot be planted, and the tool stops with status 2 (the
list has fallen behind the code; bring it up to date). The exit status is 1
when a planted fault does not build or no test catches it.
The suite stops at the first test that fails, so a caught fault names
the tests that had failed by then, not all that would.

Usage: tools/planted_faults.py [TAG ...]   (no tags: every fault)
"""
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
source = os.path.dirname(here)
only = sys.argv[1:]


def read_faults():
    faults = []
    for number, line in enumerate(open(os.path.join(here, 'planted_faults.txt')).read().split('\n'), 1):
        if not line or line.startswith('#'):
            continue
        name, rel, rest = line.split('|', 2)
        old, new = [t.replace('\\n', '\n') for t in rest.split(' ==> ')]
        faults.append((number, name, rel, old, new))
    return faults


faults = [f for f in read_faults() if not only or f[1].split()[0] in only]
unknown = set(only) - {f[1].split()[0] for f in faults}
stale = []
for number, name, rel, old, new in faults:
    path = os.path.join(source, rel)
    found = open(path).read().count(old) if os.path.isfile(path) else -1
    if found != 1:
        stale.append(f'line {number}: {name} [{rel}]: ' +
                     ('no such file' if found < 0 else f'old text found {found} times'))
if unknown or stale:
    for tag in sorted(unknown):
        print(f'{tag}: no fault of that tag', file=sys.stderr)
    for line in stale:
        print(f'{line}: cannot be planted', file=sys.stderr)
    sys.exit(2)

work = tempfile.mkdtemp(prefix='torva-faults-')
for entry in os.listdir(source):
    if entry.startswith('build') or entry == '.git':
        continue
    path = os.path.join(source, entry)
    (shutil.copytree if os.path.isdir(path) else shutil.copy2)(path, os.path.join(work, entry))
build = os.path.join(work, 'build')
subprocess.run(['cmake', '-S', work, '-B', build, '-DCMAKE_BUILD_TYPE=Release'], check=True,
               stdout=subprocess.DEVNULL)
subprocess.run(['cmake', '--build', build, '-j3'], check=True, stdout=subprocess.DEVNULL)
caught = missed = broken = 0
for number, name, rel, old, new in faults:
    path = os.path.join(work, rel)
    text = open(path).read()
    open(path, 'w').write(text.replace(old, new))
    try:
        if subprocess.run(['cmake', '--build', build, '-j3'], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode:
            broken += 1
            print(f'{name}: does not build', flush=True)
            continue
        tests = subprocess.run(['ctest', '-j3', '--timeout', '120', '--stop-on-failure'], cwd=build,
                               capture_output=True, text=True)
        failed = [l.split(' - ', 1)[1].strip() for l in tests.stdout.splitlines()
                  if ' - ' in l and ('Failed' in l or 'Timeout' in l or 'Exception' in l)]
        if tests.returncode:
            caught += 1
            print(f'{name} [{rel}]: caught by {", ".join(failed)}', flush=True)
        else:
            missed += 1
            print(f'{name} [{rel}]: MISSED', flush=True)
    finally:
        open(path, 'w').write(text)
print(f'{caught} caught, {missed} missed, {broken} did not build')
shutil.rmtree(work)
sys.exit(1 if missed or broken else 0)
