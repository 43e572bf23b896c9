#!/usr/bin/env python3
"""WAV helpers for the host checks.

join OUT GAIN IN...                   channels of the inputs, times GAIN, as one 32-bit float WAV
cmp EXPECTED ACTUAL INPUT [TOLERANCE] ACTUAL equals EXPECTED within TOLERANCE (default 1e-6) at every
                                      frame, and EXPECTED is not INPUT (so the match shows processing)
"""
import array
import struct
import sys

AUDIBLE_CHANGE = 1e-3


def read(path):
    """(sample rate, [channel sample lists]) of a PCM or IEEE float WAV."""
    data = open(path, 'rb').read()
    if data[:4] not in (b'RIFF', b'RF64') or data[8:12] != b'WAVE':
        raise SystemExit(f'{path}: not a WAV file')
    pos, fmt, frames = 12, None, None
    while pos + 8 <= len(data):
        cid = data[pos:pos + 4]
        size = struct.unpack('<I', data[pos + 4:pos + 8])[0]
        if cid == b'data' and size == 0xFFFFFFFF:  # RF64 keeps the real size elsewhere
            size = len(data) - pos - 8
        body = data[pos + 8:pos + 8 + size]
        if cid == b'fmt ':
            tag, channels, rate, _, _, bits = struct.unpack('<HHIIHH', body[:16])
            if tag == 0xFFFE:
                tag = struct.unpack('<H', body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif cid == b'data':
            frames = body
        pos += 8 + size + (size & 1)
    if fmt is None or frames is None:
        raise SystemExit(f'{path}: no fmt or data chunk')
    tag, channels, rate, bits = fmt
    if tag == 3 and bits in (32, 64):
        samples = array.array('f' if bits == 32 else 'd', frames)
    elif tag == 1 and bits in (16, 32):
        samples = array.array('d', (v / 2.0 ** (bits - 1) for v in array.array('h' if bits == 16 else 'i', frames)))
    elif tag == 1 and bits == 24:
        samples = array.array('d', (int.from_bytes(frames[i:i + 3], 'little', signed=True) / 8388608
                                    for i in range(0, len(frames) - 2, 3)))
    else:
        raise SystemExit(f'{path}: unsupported format {fmt}')
    return rate, [samples[c::channels] for c in range(channels)]


def write_float(path, rate, channels):
    n = len(channels)
    interleaved = array.array('f', bytes(4 * n * len(channels[0])))
    for c, samples in enumerate(channels):
        interleaved[c::n] = array.array('f', samples)
    body = interleaved.tobytes()
    fmt = struct.pack('<HHIIHH', 3, n, rate, rate * n * 4, n * 4, 32)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + len(body)) + b'WAVE')
        f.write(b'fmt ' + struct.pack('<I', len(fmt)) + fmt)
        f.write(b'data' + struct.pack('<I', len(body)) + body)


def join(out, gain, inputs):
    rates, channels = set(), []
    for path in inputs:
        rate, chans = read(path)
        rates.add(rate)
        channels += [ch if gain == 1 else array.array('d', (v * gain for v in ch)) for ch in chans]
    if len(rates) != 1 or len({len(ch) for ch in channels}) != 1:
        raise SystemExit(f'inputs differ in rate or length: {inputs}')
    write_float(out, rates.pop(), channels)


def peak_difference(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def compare(expected_path, actual_path, input_path, tolerance):
    (rate_e, expected), (rate_a, actual), (rate_i, dry) = (read(p) for p in (expected_path, actual_path, input_path))
    shape = lambda rate, chans: (rate, len(chans), len(chans[0]))
    print(f'expected {shape(rate_e, expected)}, actual {shape(rate_a, actual)} (rate, channels, frames)')
    if shape(rate_e, expected) != shape(rate_a, actual) or shape(rate_e, expected) != shape(rate_i, dry):
        print('RESULT FAIL: rate, channels or length differ')
        return False
    ok = True
    for c, (e, a, d) in enumerate(zip(expected, actual, dry)):
        error, change = peak_difference(e, a), peak_difference(e, d)
        print(f' ch{c}: max|actual-expected|={error:.3g} (tolerance {tolerance:g}),'
              f' max|expected-input|={change:.3g}, peak in={max(map(abs, d)):.4f} out={max(map(abs, a)):.4f}')
        ok = ok and error <= tolerance and change > AUDIBLE_CHANGE
    print('RESULT', 'PASS' if ok else 'FAIL')
    return ok


if __name__ == '__main__':
    command, args = sys.argv[1] if len(sys.argv) > 1 else '', sys.argv[2:]
    if command == 'join' and len(args) >= 3:
        join(args[0], float(args[1]), args[2:])
    elif command == 'cmp' and len(args) in (3, 4):
        sys.exit(0 if compare(*args[:3], float(args[3]) if len(args) > 3 else 1e-6) else 1)
    else:
        raise SystemExit(__doc__)
