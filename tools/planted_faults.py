#!/usr/bin/env python3
"""Plants single-line faults in a copy of the source tree, one at a time,
builds it (release) and runs the test suite on it: each fault should make
some test fail. The faults are listed in planted_faults.txt beside this
script, one per line:

    TAG description|file|old text ==> new text

where "\\n" in old or new text stands for a line break. A fault whose old
text is not found exactly once is reported and skipped.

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
work = tempfile.mkdtemp(prefix='torva-faults-')
for entry in os.listdir(source):
    if entry.startswith('build') or entry == '.git':
        continue
    path = os.path.join(source, entry)
    (shutil.copytree if os.path.isdir(path) else shutil.copy2)(path, os.path.join(work, entry))
build = os.path.join(work, 'build')
subprocess.run(['cmake', '-S', work, '-B', build, '-DCMAKE_BUILD_TYPE=Release'], check=True,
               stdout=subprocess.DEVNULL)
subprocess.run(['cmake', '--build', build, '-j4'], check=True, stdout=subprocess.DEVNULL)
caught = missed = 0
faults = open(os.path.join(here, 'planted_faults.txt')).read().split('\n')
for line in faults:
    line = line.rstrip('\n')
    if not line or line.startswith('#'):
        continue
    name, rel, rest = line.split('|', 2)
    old, new = [t.replace('\\n', '\n') for t in rest.split(' ==> ')]
    if only and name.split()[0] not in only:
        continue
    path = os.path.join(work, rel)
    text = open(path).read()
    if text.count(old) != 1:
        print(f'{name}: text found {text.count(old)} times, skipped', flush=True)
        continue
    open(path, 'w').write(text.replace(old, new))
    try:
        if subprocess.run(['cmake', '--build', build, '-j4'], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode:
            print(f'{name}: does not build', flush=True)
            continue
        tests = subprocess.run(['ctest', '-j4', '--timeout', '120'], cwd=build,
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
print(f'{caught} caught, {missed} missed')
shutil.rmtree(work)
