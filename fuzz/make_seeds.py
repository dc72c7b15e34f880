#!/usr/bin/env python3
"""Writes the small literal seeds of fuzz/corpus/<target>/ (committed; rerun
after changing it). Seeds from data/ are added by scripts/fuzz.sh at run time."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
STX, CR = b"\x02", b"\r"


def frame(payload, mt=9):
    body = b"%02d" % mt + payload
    return STX + body + b"%02X" % ((-sum(body)) & 0xFF) + CR


def put(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def receive_ops(chunks):
    """Each chunk delivered as receive events of up to 64 bytes, a tick after each."""
    out = b""
    for c in chunks:
        if c == "tick":
            out += b"\xf0"
            continue
        for i in range(0, len(c), 64):
            part = c[i:i + 64]
            out += bytes([len(part) - 1]) + part
    return out


# Definition scripts: the INI rules' corners.
scripts = {
    "info": b"[Info]\r\nnr_of_frames=1\r\nnr_of_params=2\r\nproduct_name=\"Fuzz 100\"\r\n"
            b"[Frames]\r\nfrm1=Basic\r\n[Params]\r\nprm1=P001\r\nprm2=P005\r\n"
            b"[P001]\r\ntype=1\r\nnr_of_points=2\r\nvalues= 0 100 \r\n[P005]\r\ntype=2\r\nnr_of_options=2\r\n"
            b"option1=m ; metres\r\nvalue1=1\r\noption2=ft\r\nvalue2=&H4\r\n",
    "sections": b"[a]\r\nk=1\r\n[ a ]\r\nk=2\r\n[A]\r\nx=3\r\n;[a]\r\nk=4\r\n[a]=5\r\nk=6",
    "lf": b"[Info]\nnr_of_params=3\nk = v ; c\n[Info]\nk2=w\r\n",
    "pictures": b"[Info]\r\nnr_of_frames=1\r\nnr_of_params=1\r\nnr_of_pictures=1\r\nnr_of_labels=1\r\n"
                b"[Params]\r\nprm1=P001\r\n[pict1]\r\nframe_name=Basic\r\nleft=10\r\n[label1]\r\ntext=Hi\r\n"
                b"colour=&H80000012&\r\nsize=8\r\n",
}
for name, text in scripts.items():
    put("fuzz_ini_index", name, text)
    put("fuzz_script_loader", name, text)

# The binary definition cache: one parameter, one page, a picture.
def text(s):
    return struct.pack("<hH", 8, len(s)) + s
cache = b"".join(text(s) for s in (b"Fuzz 100", b"1.00", b"1.00", b"fuzz.fac"))
cache += struct.pack("<hihhh", 1, 9600, 0, 1, 1) + b"".join(text(s) for s in (b"Kavelin", b"", b"")) + struct.pack("<h", 0)
cache += struct.pack("<h", 1) + text(b"P001") + struct.pack("<hh", 2, 3) + text(b"Level") + text(b"") + struct.pack("<i", 1001)
cache += text(b"m") + text(b"Basic") + struct.pack("<hhhhhhh", 0, 0, -1, 0, 100, 200, 1) + struct.pack("<7h", *range(7))
cache += struct.pack("<h", 0) + text(b"") + struct.pack("<dd", 100.0, 0.0) + struct.pack("<h", 1) + text(b"") + struct.pack("<h", 0)
cache += struct.pack("<h", 1) + text(b"Basic") + text(b"") + struct.pack("<hh", 0, 0)
cache += struct.pack("<h", 1) + text(b"Basic") + text(b"tank.bmp") + struct.pack("<4h", 1, 2, 3, 4) + struct.pack("<h", 0)
put("fuzz_definition_cache", "one_parameter", cache)

# Parameter files: mode byte, then the header and records (short and long form).
def record(name, point, mark, units, value, width):
    return name.ljust(20) + struct.pack("<hh", point, mark) + units.ljust(10) + value.ljust(width)
for mode, width, hdr_point in ((0x00, 10, 0), (0x01, 20, 2), (0x02, 10, 0), (0x0C, 10, 0), (0x1C, 10, 0)):
    body = record(b"Fuzz 100", hdr_point, 0, b"1.00", b"1.00", width)
    body += record(b"P001", 1, 2, b"m", b"1.5", width) + record(b"P005", -1, -1, b"", b"4", width)
    body += record(b"P010", 0, 0, b"m", b"2", width) + record(b"P010", 33, 1, b"", b"x", width)
    body += record(b"P004", -1, -1, b"", b"3", width)
    put("fuzz_param_file", "mode%02x" % mode, bytes([mode]) + body)

# The receive path: value, record, block-request, status, mode, Flash-line and
# end frames, in each transfer state.
value = frame(b"\\15\\P001\\1\\2\\m\\1.5\\")
record30 = frame(b"\\30\\P010\\3\\\\m\\2.25\\")
status = frame(b"\\13\\S002\\1\\")
blockreq = frame(b"\\23\\20\\")
end24 = frame(b"\\24\\")
hexline = frame(b"\\32\\2\\:10000000AB\\")
mode_run, mode_prog = frame(b"", 0), frame(b"", 1)
for state in range(8):
    put("fuzz_frame_receive", "state%d" % state,
        bytes([state, 1]) + receive_ops([value, "tick", record30, blockreq, status, mode_prog, hexline, "tick",
                                         end24, "tick"]))
put("fuzz_frame_receive", "split", bytes([0, 3]) + receive_ops([value[:5], value[5:], mode_run]))

# Every frame kind the program receives, in both receive-path targets: the
# status replies (command 70) of every register, value replies (plain and
# point:mark), records and their end, block requests, the end of packet mode,
# Flash lines, the three mode frames, a frame of an unknown type, an unknown
# command, and spoiled frames (wrong checksum, too many fields).
statuses = [frame(b"\\70\\S%03d\\%s\\" % (n, v)) for n, v in (
    (0, b"RHT300"), (1, b"2.03"), (2, b"1"), (2, b"0"), (3, b"x"), (4, b"0F"), (5, b"A1"), (6, b"FF"),
    (7, b"1"), (8, b"1F400"), (9, b"03"), (10, b"80"), (11, b"1.07"))]
kinds = {
    "status_replies": statuses,
    "value_replies": [frame(b"\\15\\P001\\2\\3\\m\\7.25\\"), frame(b"\\15\\P010\\2:07\\\\%\\1\\"),
                      frame(b"\\15\\P005\\\\\\\\4\\")],
    "records": [frame(b"\\30\\P001\\1\\2\\m\\1.5\\"), frame(b"\\30\\E100\\\\\\\\0\\"), frame(b"\\31\\")],
    "packet_requests": [frame(b"\\22\\3\\"), frame(b"\\23\\"), frame(b"\\24\\")],
    "flash_lines": [frame(b"\\32\\2\\:10000000AB\\"), frame(b"\\32\\2\\:00000001FF\\")],
    "modes": [frame(b"", 0), frame(b"", 1), frame(b"", 3), frame(b"x", 7), frame(b"\\99\\a\\")],
    "spoiled": [frame(b"\\70\\S000\\RHT300\\")[:-3] + b"00\r", frame(b"\\30\\P001\\1\\2\\m\\1.5\\")[:-3] + b"00\r",
                frame(b"\\15\\a\\b\\c\\d\\e\\f\\g\\h\\i\\")],
}
for target in ("fuzz_frame_receive", "fuzz_link_attached"):
    for name, frames in kinds.items():
        for state, flags in ((0, 1), (1, 3), (2, 1), (4, 9)):
            chunks = []
            for f in frames:
                chunks += [f, "tick"]
            put(target, "kind_%s_state%d" % (name, state), bytes([state, flags]) + receive_ops(chunks))
    # Two frames in one read, and a frame cut across reads with noise before it.
    put(target, "kind_status_together", bytes([0, 1]) + receive_ops([statuses[0] + statuses[2], "tick"]))
    put(target, "kind_status_split", bytes([0, 1]) + receive_ops([b"zz" + statuses[1][:4], statuses[1][4:] + statuses[11]]))

put("fuzz_packet_records", "record", record30)
put("fuzz_packet_records", "record_points", frame(b"\\30\\P001\\2\\7\\m\\-1.5\\"))
put("fuzz_packet_records", "value", value)

# Echo-profile stream: preamble, start, entries, three blocks, end, checksum.
def header(hl, dl):
    h = bytearray(hl)
    h[0] = hl
    if hl > 3:
        h[3] = 50
    if hl > 5:
        h[4], h[5] = 0, 200
    h[hl - 2], h[hl - 1] = dl >> 8, dl & 0xFF
    return bytes(h)
def block(tag, hl, data):
    return tag + header(hl, len(data)) + data
items = b"AA" + b"QVRT\0" + b"AM" + b"2.03\0" + b"AD" + b"12/24/19\0"
items += block(b"P0", 12, bytes(range(10, 40))) + block(b"P1", 10, bytes(range(5, 15))) + block(b"P2", 10, bytes(8))
items += b"ZZ"
body = b"\x03" + items
stream = b"\xff" * 25 + body + bytes([(-sum(body)) & 0xFF])
put("fuzz_echo_stream", "profile", stream)
short = b"\x03" + block(b"P0", 8, b"") + block(b"P1", 4, b"\x01\x02") + b"ZZ"
put("fuzz_echo_stream", "short_headers", b"\xff" * 25 + short + bytes([(-sum(short)) & 0xFF]))

# Echo-file trio: two length bytes before the .raw and the .msc part.
raw = header(12, 6) + bytes([10, 20, 30, 40, 50, 60])
msc = b"AAQVRT\0MA2.03\0" + b"1P" + header(10, 3) + b"\x01\x02\x03" + b"2P" + header(10, 2) + b"\x09\x08" + b"ZZ"
txt = b"_________________________ \r\nDate: 12/24/19\r\nPersonnel: me\r\n"
def trio(r, m, t):
    return struct.pack(">H", len(r)) + r + struct.pack(">H", len(m)) + m + t
put("fuzz_echo_files", "trio", trio(raw, msc, txt))
put("fuzz_echo_files", "short_header", trio(header(8, 0), b"ZZ", b""))

# dBASE III: a table of two character fields and one record (and a deleted one).
def dbf(fields, records):
    hl = 32 + 32 * len(fields) + 1
    rl = 1 + sum(w for _, _, w in fields)
    h = struct.pack("<BBBBIHH20x", 3, 99, 1, 1, len(records), hl, rl)
    for name, kind, w in fields:
        h += name.ljust(11, b"\0") + kind + b"\0\0\0\0" + bytes([w, 0]) + b"\0" * 14
    h += b"\r"
    return h + b"".join(records) + b"\x1a"
put("fuzz_dbf_import", "description", dbf([(b"PRMNAME", b"C", 10), (b"PRMDESC", b"C", 20)],
                                          [b" P001      Level               ", b"*P002      gone                "]))
put("fuzz_dbf_import", "values", dbf([(b"PRMNAME", b"C", 10), (b"POINT", b"N", 4), (b"MARK", b"N", 4),
                                      (b"VALUE", b"C", 20), (b"UNITS", b"C", 10)],
                                     [b" P001         1   2" + b"1.5".ljust(20) + b"m".ljust(10)]))
put("fuzz_dbf_import", "huge_count", dbf([(b"PRMNAME", b"C", 10)], [b" P001      "])[:4] + struct.pack("<I", 0x7FFFFFFF)
    + dbf([(b"PRMNAME", b"C", 10)], [b" P001      "])[8:])

# Program INI: file, NUL, section, NUL, key, NUL, value.
for name, body in {"plain": b"[Communication]\r\nComport=3\r\nDevice1=/dev/pts/4\r\n",
                   "stray_cr": b"[Communication]\r\nComport\r=3\r\n",
                   "tab_brackets": b"[\tCommunication]\nComport=3\n",
                   "userinfo": b"; titles\r\n[UserInfo]\r\ncompany=\"Acme\"\r\ntag='T 1'\r\n"}.items():
    put("fuzz_program_ini", name, body + b"\0Communication\0Comport\0" + b"7")
put("fuzz_program_ini", "reports", b"[UserInfo]\r\ncompany=A\r\n\0UserInfo\0plant\0 Plant 7 ")

# Flash ROM download: the number of step bytes, the steps (packets asked
# for; high bit: the same block again), then the .hex file.
hexfile = b"".join(b":10%04X00%s\r\n" % (i * 16, b"%032X" % (i * 7919)) for i in range(45)) + b":00000001FF\r\n"
put("fuzz_flash_file", "hex", bytes([2, 20, 0x80]) + hexfile)
put("fuzz_flash_file", "small_steps", bytes([4, 1, 0x81, 7, 0]) + hexfile[:400])
put("fuzz_flash_file", "no_final_lf", bytes([0]) + b":10000000AB\n:00000001FF")
put("fuzz_flash_file", "refused", bytes([1, 20]) + b":10000000AB\r\n:1000\\1000CD\r\n")

# Modbus firmware download: repeat count, two length bytes, the file's
# bytes, then one answer byte per request (see the target).
image = bytes((i * 37 + 11) & 0xFF for i in range(700))
put("fuzz_modbus_download", "one_block", bytes([0, 0, 5]) + b"\x01\x02\x03\x04\x05")
put("fuzz_modbus_download", "readback", bytes([6, 700 >> 8, 700 & 0xFF]) + image)
put("fuzz_modbus_download", "faults", bytes([6, 700 >> 8, 700 & 0xFF]) + image
    + b"\0\0\0\0\0\xc4\0\xd4\0" + b"\0" * 20 + b"\xf9\0\1\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0")
put("fuzz_modbus_download", "silent", bytes([0, 0, 3]) + b"abc" + b"\0\0\0\0\0\0\xe0")
put("fuzz_modbus_download", "wrong_id", bytes([0, 0, 3]) + b"abc" + b"\0\0\0\xf1\0\2")

# Report export rows: form byte, then a parameter file.
for mode, width, hdr_point in ((0, 10, 0), (1, 20, 2)):
    body = record(b"Fuzz 100", hdr_point, 0, b"1.00", b"1.00", width)
    body += record(b"P001", 1, 2, b"m", b"1.5", width) + record(b"P005", -1, -1, b"", b"4", width)
    body += record(b"P001", 0, 5, b"m", b"2", width) + record(b"P004", 0, -1, b"", b"3", width)
    body += record(b"P005", 0, 2, b"", b"x", width) + record(b"P999", 0, 0, b"", b"9", width)
    body += record(b"E100", 1, 1, b"", b"7", width) + record(b"P001", 2, 3, b"", b"after", width)
    put("fuzz_prm_rows", "form%d" % mode, bytes([mode]) + body)

# Transducer limits: separator and units byte, then trnsduc.cfg.
limits = b"[BNV-12-RHT]\r\nmax=12.5\r\nblank=0.3\r\n[XPS-10]\r\nmax = 10 ; m\r\nblank=abc\r\n[XPS-15]\r\nmax=1,5\r\n"
put("fuzz_transducer_limits", "metres", bytes([2]) + limits)
put("fuzz_transducer_limits", "feet_comma", bytes([9]) + limits)

# The INI file wrappers: as the program INI seeds.
put("fuzz_ini_files", "plain", b"[Communication]\r\nComport=3\r\n\0Communication\0Comport\0" + b"7")
put("fuzz_ini_files", "titles", b"[UserInfo]\r\ncompany=A\r\ntag = ' T '\r\n\0UserInfo\0tag\0 Plant 7 ")
put("fuzz_ini_files", "bad_name", b"[a]\nk=1\n\0a]\0k\0v")

# The reports program's command line: flags byte, arguments split by NUL.
put("fuzz_rpt_command_line", "main_program", b"\x02-d01.02.2024 10:00\0-n/data/my-set.prm\0-iRHT 300\0-z1")
put("fuzz_rpt_command_line", "debug", b"\x01-x1\0stray\0-\0-cAcme\0-c\0-tTag")

# The report database: which tables, then each table with two length bytes.
def sized(b):
    return struct.pack(">H", len(b)) + b
values_table = dbf([(b"PRMNAME", b"C", 15), (b"POINT", b"N", 8), (b"MARK", b"N", 8), (b"VALUE", b"C", 15),
                    (b"UNITS", b"C", 8)],
                   [b" P001                  1       2" + b"1.5".ljust(15) + b"m".ljust(8),
                    b" P005                  1       1" + b"2".ljust(15) + b"".ljust(8)])
options_table = dbf([(b"PRMNAME", b"C", 15), (b"OPTVALUE", b"N", 8), (b"OPTDESC", b"C", 20)],
                    [b" P005                  2" + b"metres".ljust(20)])
desc_table = dbf([(b"PRMNAME", b"C", 15), (b"PRMDESC", b"C", 20)], [b" P001           " + b"Level".ljust(20)])
put("fuzz_report_database", "all", bytes([0x1F]) + sized(values_table) + sized(values_table) + sized(values_table)
    + sized(options_table) + sized(desc_table))
put("fuzz_report_database", "required", bytes([0x1C]) + sized(values_table) + sized(options_table) + sized(desc_table))
# A factory set that is present but does not read: the build leaves it out and
# is ready with the three required tables (the property once wanted it to read).
put("fuzz_report_database", "regression_unreadable_factory_set",
    bytes([0x1D]) + sized(b"not a dBASE table") + sized(values_table) + sized(options_table) + sized(desc_table))

# Report templates: one as shipped.
put("fuzz_report_template", "memory",
    b"; memory report\r\nquery=PALVEXMEMCRYSTAL\r\ntitle=Memory Parameters\r\nheader=Company/Site: {company}\r\n"
    b"column=Parameter|PRMNAME|15\r\ncolumn=Value|VALUE\r\norientation=landscape\r\n")
