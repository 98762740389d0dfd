#!/usr/bin/env python3
"""Writes a zip that any Windows unpacks with its Chinese names right, and
that is the same bytes for the same files.

usage: make-zip.py OUT.zip EPOCH FILE...

Each file goes in under its own name (no folders), deflated. Names are
stored in GBK, as Windows' own unzipping (Windows 7 on) reads them on a
Chinese system, with the UTF-8 name beside them in Info-ZIP's Unicode Path
field for every other tool. Every entry carries the time EPOCH (UTC) and
nothing of the machine that made it.
"""
import os
import struct
import sys
import time
import zlib


def dos_time(epoch):
    t = time.gmtime(max(epoch, 315532800))  # DOS times begin in 1980
    return ((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2),
            ((t.tm_year - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday)


def main():
    out, epoch, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    mtime, mdate = dos_time(epoch)
    body = bytearray()
    central = bytearray()
    for path in files:
        name = os.path.basename(path)
        with open(path, 'rb') as f:
            data = f.read()
        gbk = name.encode('gbk')
        utf8 = name.encode('utf-8')
        extra = b''
        if gbk != utf8:
            field = struct.pack('<BI', 1, zlib.crc32(gbk)) + utf8
            extra = struct.pack('<HH', 0x7075, len(field)) + field
        packer = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = packer.compress(data) + packer.flush()
        crc = zlib.crc32(data)
        offset = len(body)
        body += struct.pack('<IHHHHHIIIHH', 0x04034B50, 20, 0, 8, mtime, mdate, crc, len(packed), len(data),
                            len(gbk), len(extra)) + gbk + extra + packed
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, 20, 0, 8, mtime, mdate, crc, len(packed),
                               len(data), len(gbk), len(extra), 0, 0, 0, 0x20, offset) + gbk + extra
    end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(files), len(files), len(central), len(body), 0)
    with open(out, 'wb') as f:
        f.write(bytes(body) + bytes(central) + end)


if __name__ == '__main__':
    main()
