#!/usr/bin/env python3
"""Client scenarios against a running ferrix, in active mode.

Usage: ftp_scenarios.py SCENARIO PORT ROOT. ROOT is the test tree (pub/,
pub/sub/, incoming/, outside/ and the links pub/escape, pub/leak.txt). Each
check that fails prints "FAIL name: got ... want ..."; the last line is
"done" when the scenario ran to its end.
"""
import ftplib
import io
import os
import socket
import sys
import threading
import time

SCENARIO, PORT, ROOT = sys.argv[1], int(sys.argv[2]), sys.argv[3]
PUB, INCOMING, OUTSIDE = ROOT + '/pub', ROOT + '/incoming', ROOT + '/outside'


def check(name, got, want):
    if got != want:
        print('FAIL %s: got %r want %r' % (name, got, want))


def code(fn, *args):
    """The reply code of a command, whether it succeeds or fails."""
    try:
        return fn(*args)[:3]
    except ftplib.all_errors as e:
        return str(e)[:3]


def client(user=None, password=None):
    f = ftplib.FTP()
    f.connect('127.0.0.1', PORT, timeout=20)
    f.set_pasv(False)
    if user:
        f.login(user, password)
    return f


def raw(f, command):
    """Sends a command line as it stands; the first reply line."""
    f.sock.sendall(command.encode('latin-1') + b'\r\n')
    return f.getline()


def data_bytes(f, command):
    got = io.BytesIO()
    f.retrbinary(command, got.write)
    return got.getvalue()


def store(f, command, payload):
    f.storbinary(command, io.BytesIO(payload))


def retr_as_is(f, command):
    """The data bytes of a command in the type set now (retrbinary sets I)."""
    conn = f.transfercmd(command)
    got = b''
    while True:
        b = conn.recv(65536)
        if not b:
            break
        got += b
    conn.close()
    f.voidresp()
    return got


def stor_as_is(f, command, payload):
    conn = f.transfercmd(command)
    conn.sendall(payload)
    conn.close()
    f.voidresp()


def logins():
    f = client()
    check('greeting', f.getwelcome()[:3], '220')
    check('list before login', code(f.sendcmd, 'LIST'), '530')
    check('anonymous user', code(f.sendcmd, 'USER anonymous'), '331')
    check('anonymous pass', code(f.sendcmd, 'PASS me@example.com'), '230')
    check('anonymous pwd', f.pwd(), PUB)
    check('help', f.sendcmd('HELP').splitlines()[0][:4], '214-')
    check('syst', f.sendcmd('SYST'), '215 UNIX Type: L8')
    check('unknown', code(f.sendcmd, 'FROB x'), '500')
    check('unimplemented', code(f.sendcmd, 'SIZE readme.txt'), '502')
    check('quit', f.quit()[:3], '221')
    for user, password, want in [('bob', 'secret', '230'), ('bob', 'wrong', '530'), ('carl', 'pw12', '230'),
                                 ('carl', 'pw123', '530'), ('nocolon', '', '530'), ('Bob', 'secret', '530')]:
        f = client()
        check('login %s/%s' % (user, password), code(f.login, user, password), want)
        f.close()
    # QUIT before login: 221 and the connection ends.
    s = socket.create_connection(('127.0.0.1', PORT), timeout=20)
    r = s.makefile('rb')
    r.readline()
    s.sendall(b'QUIT\r\n')
    check('quit before login', r.readline()[:3], b'221')
    check('closed after quit', r.read(), b'')


def anonymous_refused():
    for name in ['anonymous', 'ANONYMOUS', 'Anonymous']:
        f = client()
        check('refused ' + name, code(f.sendcmd, 'USER ' + name), '530')
        f.close()
    check('bob still', code(client().login, 'bob', 'secret'), '230')


def open_mode():
    # Mode 0: commands right after the greeting, with the default entry.
    f = client()
    check('pwd at once', f.pwd(), PUB)
    check('nlst at once', sorted(f.nlst()), ['readme.txt'])
    check('write outside the default entry', code(f.sendcmd, 'MKD ' + OUTSIDE + '/x'), '550')
    check('user without password', code(f.sendcmd, 'USER bob'), '230')
    f.quit()


def listing():
    f = client('bob', 'secret')
    plain = []
    f.retrlines('LIST', plain.append)
    dot = []
    f.retrlines('LIST .', dot.append)
    check('list dot', dot, plain)
    names = sorted(l[46:] for l in plain)
    # Links that lead outside the read root are not shown.
    check('list names', names, ['.', '..', 'readme.txt', 'sub'])
    line = [l for l in plain if l.endswith('readme.txt')][0]
    check('file column', line[0] + line[1:10] + line[10], '-rwxrwxrwx ')
    check('size column', line[24:32], '%8d' % 14)
    check('month column', line[33:36] in 'JanFebMarAprMayJunJulAugSepOctNovDec', True)
    check('time column', line[42], ':')
    inner = []
    f.retrlines('LIST sub/', inner.append)
    check('list contents', sorted(l[46:] for l in inner), ['.', '..', 'inner.txt'])
    own = []
    f.retrlines('LIST sub', own.append)
    check('list own entry', [(l[0], l[46:]) for l in own], [('d', 'sub')])
    long_form = []
    f.retrlines('LIST -l sub', long_form.append)
    check('list -l', long_form, own)
    check('nlst pattern', sorted(f.nlst('*.txt')), ['readme.txt'])
    check('nlst files only', sorted(f.nlst()), ['readme.txt'])
    check('list outside the root', code(f.sendcmd, 'LIST ' + OUTSIDE), '550')
    f.quit()


def directories():
    f = client('star', 'st4r')
    check('cwd', code(f.cwd, INCOMING), '250')
    check('mkd', code(f.sendcmd, 'MKD d1'), '257')
    check('mkd reply names it', f.sendcmd('MKD d2').split('"')[1], INCOMING + '/d2')
    check('cwd into', code(f.cwd, 'd1'), '250')
    check('pwd', f.pwd(), INCOMING + '/d1')
    check('cdup', code(f.sendcmd, 'CDUP'), '250')
    check('pwd after cdup', f.pwd(), INCOMING)
    check('cwd missing', code(f.cwd, 'nothere'), '550')
    store(f, 'STOR gone.txt', b'x')
    check('dele a directory', code(f.sendcmd, 'DELE d2'), '550')
    check('dele', code(f.sendcmd, 'DELE gone.txt'), '250')
    check('dele again', code(f.sendcmd, 'DELE gone.txt'), '550')
    check('rmd', code(f.sendcmd, 'RMD d1'), '250')
    check('rmd outside the write root', code(f.sendcmd, 'RMD ' + PUB + '/sub'), '550')
    check('mkd outside the write root', code(f.sendcmd, 'MKD ' + PUB + '/new'), '550')
    f.quit()
    f = client('bob', 'secret')
    check('cwd above the read root', code(f.cwd, '../..'), '550')
    check('cwd to another tree', code(f.cwd, OUTSIDE), '550')
    f.quit()


def transfers():
    f = client('star', 'st4r')
    f.cwd(INCOMING)
    blob = bytes(range(256)) * 1000
    f.voidcmd('TYPE I')
    store(f, 'STOR blob.bin', blob)
    check('binary round trip', data_bytes(f, 'RETR blob.bin') == blob, True)
    check('binary on disk', open(INCOMING + '/blob.bin', 'rb').read() == blob, True)
    f.voidcmd('TYPE A')
    check('ascii retr drops CR', retr_as_is(f, 'RETR ' + PUB + '/readme.txt'), b'hello\nworld\n')
    stor_as_is(f, 'STOR text.txt', b'a\nb\r\nc\n')
    check('ascii stor adds CR', open(INCOMING + '/text.txt', 'rb').read(), b'a\r\nb\r\nc\r\n')
    f.voidcmd('TYPE I')
    store(f, 'STOR My File.Text', b'dos')
    check('dos name', os.path.exists(INCOMING + '/myfile.tex'), True)
    store(f, 'STOR report.txt', b'0')
    for want in ['report0', 'report1']:
        store(f, 'STOU report.txt', want.encode())
        check('stou ' + want, open(INCOMING + '/' + want, 'rb').read(), want.encode())
    store(f, 'STOR a.tx', b'a')
    store(f, 'STOU a.tx', b'b')
    check('stou extension', open(INCOMING + '/a.tx0', 'rb').read(), b'b')
    check('retr missing', code(data_bytes, f, 'RETR nothere'), '550')
    f.quit()


def abort():
    f = client('star', 'st4r')
    f.voidcmd('TYPE I')
    conn = f.transfercmd('RETR ' + ROOT + '/big.bin')
    got = conn.recv(65536)
    check('some data came', len(got) > 0, True)
    f.sock.sendall(b'ABOR\r\n')
    replies = [f.getline()[:3], f.getline()[:3]]
    check('abor replies', replies, ['426', '226'])
    total = len(got)
    while True:
        b = conn.recv(1 << 20)
        if not b:
            break
        total += len(b)
    conn.close()
    check('cut short', total < os.path.getsize(ROOT + '/big.bin'), True)
    check('still serving', code(f.sendcmd, 'NOOP'), '250')
    f.quit()


def port():
    f = client('bob', 'secret')
    check('port elsewhere', code(f.sendcmd, 'PORT 10,1,2,3,4,5'), '504')
    check('port below 1024', code(f.sendcmd, 'PORT 127,0,0,1,3,255'), '504')
    check('port own', code(f.sendcmd, 'PORT 127,0,0,1,200,1'), '200')
    # A data port where nobody listens: 425, and the server goes on.
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    closed = s.getsockname()[1]
    s.close()
    f.sendcmd('PORT 127,0,0,1,%d,%d' % (closed >> 8, closed & 255))
    check('data connection refused', code(f.sendcmd, 'LIST'), '425')
    check('after the refusal', code(f.sendcmd, 'NOOP'), '250')
    f.quit()


def attacks():
    f = client('bob', 'secret')
    f.voidcmd('TYPE I')
    for name in ['../outside/secret.txt', OUTSIDE + '/secret.txt', '..\\outside\\secret.txt',
                 '\\..\\..' + OUTSIDE + '/secret.txt', 'escape/secret.txt', 'leak.txt', 'c:' + OUTSIDE + '/secret.txt']:
        check('retr ' + name, code(data_bytes, f, 'RETR ' + name), '550')
    check('cwd through a link', code(f.cwd, 'escape'), '550')
    for name in ['../outside/evil.txt', OUTSIDE + '/evil.txt', INCOMING + '/out/evil.txt']:
        check('stor ' + name, code(store, f, 'STOR ' + name, b'evil'), '550')
    check('nothing written outside', sorted(os.listdir(OUTSIDE)), ['secret.txt'])
    check('long name', code(f.sendcmd, 'CWD ' + 'x' * 1000)[:1], '5')
    check('odd name', code(data_bytes, f, 'RETR \x01\x7f\xff'), '550')
    check('100 KB line', raw(f, 'A' * 100000)[:3], '500')
    check('after the line', code(f.sendcmd, 'NOOP'), '250')
    f.quit()


def slow():
    # One byte a second on one connection while another is served whole.
    s = socket.create_connection(('127.0.0.1', PORT), timeout=20)
    r = s.makefile('rb')
    r.readline()
    started = time.time()
    for b in b'USER bob\r\n'[:2]:
        s.send(bytes([b]))
        time.sleep(1)
    g = client('bob', 'secret')
    check('other client served', code(g.sendcmd, 'NOOP'), '250')
    g.quit()
    check('other client not held up', time.time() - started < 10, True)
    s.send(b'ER bob\r\n')
    check('slow line whole', r.readline()[:3], b'331')
    s.close()


def crowd():
    n = 200
    results = [None] * n
    start = threading.Barrier(n)

    def one(i):
        try:
            start.wait()
            f = client('anonymous', 'crowd@example.com')
            results[i] = f.sendcmd('NOOP')[:3] + f.quit()[:3]
        except Exception as e:  # report, do not hang
            results[i] = repr(e)

    threads = [threading.Thread(target=one, args=(i,)) for i in range(n)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    check('200 clients', [r for r in results if r != '250221'], [])


def drop():
    f = client('star', 'st4r')
    f.voidcmd('TYPE I')
    conn = f.transfercmd('STOR ' + INCOMING + '/cut.bin')
    conn.sendall(b'x' * 5000)
    time.sleep(0.3)
    conn.close()
    f.sock.close()
    g = client('star', 'st4r')
    check('serving after the drop', code(g.sendcmd, 'NOOP'), '250')
    g.quit()


def session():
    # A short session for the log and trace formats.
    f = client('bob', 'secret')
    f.sendcmd('NOOP')
    f.quit()


def hold():
    # Stays connected until the server closes the connection.
    f = client('bob', 'secret')
    print('connected', flush=True)
    try:
        while f.sock.recv(100):
            pass
        print('closed by server')
    except OSError as e:
        print('closed', e)


def downloads_at_once():
    # Several downloads at the same time all arrive whole.
    size = os.path.getsize(ROOT + '/big.bin')
    got = [0] * 3

    def one(i):
        f = client('star', 'st4r')
        counted = [0]

        def count(b):
            counted[0] += len(b)
            if i == 0:
                time.sleep(0.0005)  # a slower reader keeps its send waiting
        f.retrbinary('RETR ' + ROOT + '/big.bin', count, blocksize=65536)
        got[i] = counted[0]
        f.quit()

    threads = [threading.Thread(target=one, args=(i,)) for i in range(len(got))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    check('all whole', got, [size] * len(got))


def hold_retr():
    # Starts a download and stops reading it: the server waits in its send.
    f = client('star', 'st4r')
    f.voidcmd('TYPE I')
    conn = f.transfercmd('RETR ' + ROOT + '/big.bin')
    conn.recv(65536)
    print('reading', flush=True)
    f.sock.settimeout(30)
    try:
        while f.sock.recv(100):
            pass
    except OSError:
        pass
    print('closed', flush=True)


SCENARIOS = {name: fn for name, fn in globals().items() if callable(fn) and fn.__module__ == '__main__'
             and name not in ('check', 'code', 'client', 'raw', 'data_bytes', 'store', 'retr_as_is', 'stor_as_is')}

if __name__ == '__main__':
    SCENARIOS[SCENARIO]()
    print('done')
