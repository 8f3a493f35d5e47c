#!/usr/bin/env python3
"""Whether a change of the code changed what the program writes to a terminal: the two programs
that tools/compare-results.sh leaves in build/compare (the working tree's and the baseline's) run
on a pseudo-terminal of 80 x 25 under the same key scripts (typing and editing, commands, help
and the option status line, a registration, a document taken with .from, a line longer than the
screen), each from a fresh copy of the bundled data, and every byte they write is compared.

    tools/compare-results.sh [REVISION] && tools/compare-screens.py

Ends with status 1 when a script's output differs."""
import fcntl
import os
import pty
import select
import shutil
import struct
import sys
import tempfile
import termios
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
COMPARE = os.path.join(ROOT, 'build', 'compare')
DATA = ['leximo.cfg', 'user.dic', 'user.syn', 'tech.dic', 'tech.syn', 'basic.dic', 'basic.syn']
BUILT = ['leximo.hlp', 'basic.grm']  # indexed by the build
ROWS, COLUMNS = 25, 80

SCRIPTS = {
    'typing': [b'The hare was lying down by the wayside.\r', b'She runs quickly\x08\x08\x08fast.\r', b'.end\r'],
    'help and options': [b'.help\r', b'\x1b', b'\x1b', b'.option\r', b'x', b'.end\r'],
    'editing keys': [b'word\x02\x06 more\x0e\x0dthe cat\x16sat\r', b'.grammar\r', b'\x1b\x1b', b'.end\r'],
    'registration': ['.insert zzyzx n テスト\r'.encode('cp932'), b'zzyzx\r', b'.list zzyzx\r', b'.end\r'],
    'document': [b'.from ' + os.path.join(ROOT, 'samples', 'fable.txt').encode() + b'\r', b'', b'\r', b'\r', b'\r',
                 b'.end\r'],
    'long line': [b'a' * 120 + b' ' + b'b' * 70 + b'\x05\x05\x18\x18\x04\x13 x\r', b'.end\r'],
}


def drain(fd, out, seconds):
    """Reads what the program writes for `seconds`; answers a cursor position request at once, the
    same way for both programs. False once the program has closed the terminal."""
    end = time.time() + seconds
    while time.time() < end:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        out.extend(data)
        if b'\x1b[6n' in data:
            os.write(fd, b'\x1b[%d;1R' % ROWS)
    return True


def run(program, keys):
    work = tempfile.mkdtemp(prefix='leximo-screens.')
    try:
        os.makedirs(os.path.join(work, 'bin'))
        os.makedirs(os.path.join(work, 'cwd'))
        for name in DATA:
            shutil.copy(os.path.join(ROOT, 'dict', name), os.path.join(work, 'bin'))
        for name in BUILT:
            shutil.copy(os.path.join(ROOT, 'build', 'release', name), os.path.join(work, 'bin'))
        shutil.copy(program, os.path.join(work, 'bin', 'leximo'))
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(os.path.join(work, 'cwd'))
            env = {'PATH': '/usr/bin:/bin', 'TERM': 'xterm', 'LANG': 'C.UTF-8', 'HOME': os.path.join(work, 'cwd')}
            os.execve(os.path.join(work, 'bin', 'leximo'), [os.path.join(work, 'bin', 'leximo'), 'user'], env)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', ROWS, COLUMNS, 0, 0))
        out = bytearray()
        drain(fd, out, 1.0)
        for key_line in keys:
            for byte in key_line:
                os.write(fd, bytes([byte]))
                drain(fd, out, 0.01)
            drain(fd, out, 0.6)
        drain(fd, out, 1.5)
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        # The temporary folder's name is the one thing that may differ.
        return bytes(out).replace(work.encode(), b'WORK')
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    programs = [os.path.join(COMPARE, 'leximo-new'), os.path.join(COMPARE, 'leximo-baseline')]
    for p in programs:
        if not os.access(p, os.X_OK):
            sys.exit(f'{p} is missing: run tools/compare-results.sh first')
    failed = False
    for name, keys in SCRIPTS.items():
        new, base = (run(p, keys) for p in programs)
        if new == base:
            print(f'   same: {name} ({len(new)} bytes)')
            continue
        failed = True
        at = next((i for i in range(min(len(new), len(base))) if new[i] != base[i]), min(len(new), len(base)))
        print(f'   DIFFERENT: {name}, {len(new)} against {len(base)} bytes, first at byte {at}:')
        print(f'      new:      {new[max(0, at - 40):at + 40]!r}')
        print(f'      baseline: {base[max(0, at - 40):at + 40]!r}')
    print('== the screens differ' if failed else '== every screen is byte for byte the baseline\'s')
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
