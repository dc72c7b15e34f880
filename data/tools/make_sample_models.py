#!/usr/bin/env python3
"""Writes the sample model set of data/: products.dat, one definition script
per model, trnsduc.cfg and the picture files the scripts name.

The content is our own invented sample data. Every text file is
Windows-1252 with CR LF after every line, the last one included.
Run from anywhere: python3 data/tools/make_sample_models.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)


def write_text(name, lines):
    text = "".join(line + "\r\n" for line in lines)
    with open(os.path.join(DATA, name), "wb") as f:
        f.write(text.encode("cp1252"))


LEVEL_UNITS = [("m", 1), ("cm", 2), ("mm", 3), ("ft", 4), ("in", 5)]
TRANSDUCERS = [
    # name, max (m), blank (m)
    ("BNV-3", "8.0", "0.30"),
    ("BNV-6", "15.0", "0.30"),
    ("BNV-12-RHT", "12.0", "0.25"),
    ("BNV-15", "25.0", "0.45"),
    ("BNV-30", "40.0", "0.60"),
    ("HLA-2 Antenna", "20.0", "0.10"),
]


PAGE_ROWS = 12


class Model:
    def __init__(self, info):
        self.info = info          # list of (key, value) in [Info]
        self.frames = []          # (name, gic, git, gim)
        self.params = []          # dict per parameter
        self.rows = {}            # page -> next row
        self.pictures = []
        self.labels = []

    def frame(self, name, gic="", git=0, gim=0):
        self.frames.append((name, gic, git, gim))

    def p(self, name, desc, tab, **kw):
        row = self.rows.get(tab, 0)
        self.rows[tab] = row + 1
        d = dict(name=name, description=desc, tabname=tab, type=kw.pop("type", 1),
                 nr_of_points=kw.pop("points", 1), nr_of_marks=kw.pop("marks", 1),
                 left=120 + (row // 14) * 4800, top=240 + (row % 14) * 420)
        d.update(kw)
        self.params.append(d)
        return d

    # A page holds one column of PAGE_ROWS parameter rows; the rest of a
    # long page goes onto continuation pages "<name> 2", "<name> 3", ...
    # that share its global-index settings.
    def paginate(self):
        counts = {}
        for d in self.params:
            counts[d["tabname"]] = counts.get(d["tabname"], 0) + 1
        frames = []
        for name, gic, git, gim in self.frames:
            frames.append((name, gic, git, gim))
            for k in range(2, (counts.get(name, 0) + PAGE_ROWS - 1) // PAGE_ROWS + 1):
                frames.append((f"{name} {k}", gic, git, gim))
        self.frames = frames
        seen = {}
        for d in self.params:
            tab = d["tabname"]
            row = seen.get(tab, 0)
            seen[tab] = row + 1
            if row >= PAGE_ROWS:
                d["tabname"] = f"{tab} {row // PAGE_ROWS + 1}"
            d["left"] = 120
            d["top"] = 240 + (row % PAGE_ROWS) * 420

    def lines(self):
        self.paginate()
        out = ["; Kavelin Plus definition script: " + dict(self.info)["product_name"],
               "; Sample model written for the Kavelin Plus tool.", "", "[Info]"]
        for k, v in self.info:
            out.append(f"{k}={v}")
        out.append(f"nr_of_frames={len(self.frames)}")
        out.append(f"nr_of_params={len(self.params)}")
        out.append(f"nr_of_pictures={len(self.pictures)}")
        out.append(f"nr_of_labels={len(self.labels)}")
        out += ["", "[Frames]"]
        for i, (name, gic, git, gim) in enumerate(self.frames, 1):
            out += [f"frm{i}={name}", f"gic{i}={gic}", f"git{i}={git}", f"gim{i}={gim}"]
        out += ["", "[Params]"]
        for i, d in enumerate(self.params, 1):
            out.append(f"prm{i}={d['name']}")
        for d in self.params:
            if d.get("omit_section"):
                continue
            out += ["", f"[{d['name']}]"]
            out.append(f"type={d['type']}")
            if d["type"] == 0:
                continue
            out.append(f"nr_of_points={d['nr_of_points']}")
            out.append(f"nr_of_marks={d['nr_of_marks']}")
            opts = d.get("options")
            if opts:
                out.append(f"nr_of_options={len(opts)}")
            out.append(f"left={d['left']}")
            out.append(f"top={d['top']}")
            desc = d["description"]
            out.append(f'description="{desc}"' if d.get("quoted") else f"description={desc}")
            out.append(f"units={d.get('units', '')}")
            out.append(f"tabname={d['tabname']}")
            out.append(f"help={d.get('help') or default_help(d)}")
            for j, (text, value) in enumerate(opts or [], 1):
                out.append(f"option{j}={text}")
                out.append(f"value{j}={value}")
            for key in ("refresh_all", "mapPTM", "no_checkbox", "validation_type",
                        "validation_string", "values"):
                if key in d:
                    out.append(f"{key}={d[key]}")
        for i, pic in enumerate(self.pictures, 1):
            out += ["", f"[pict{i}]"] + [f"{k}={v}" for k, v in pic]
        for i, lab in enumerate(self.labels, 1):
            out += ["", f"[label{i}]"] + [f"{k}={v}" for k, v in lab]
        return out


# Point counts of single-point operation for the parameters that the
# dual-point switch of the multi-point level models sets.
SINGLE_POINT_COUNTS = {}
for names, count in [
    ("P001 P121 P002 P004 P050 P051 P052 P053 P054 P055 P070 P136 P320 P321 P322 P323 P324 P325 P326 "
     "P327 P600 P601 P602 P603 P604 P605 P606 P607 P608 P609 P610 P611 P612 P620 P621 P622 P623 P630 "
     "P633 P640 P641 P642 P650 P651 P652 P653 P654 P660 P700 P701 P704 P705 P706 P710 P711 P712 P713 "
     "P800 P801 P802 P803 P804 P817 P818 P819 P820 P821 P822 P823 P825 P830 P831 P832 P833 P834 P835 "
     "P840 P841 P842 P843 P844 P845 P850 P851 P852 P924 P925 P926 P999", 1),
    ("P003 P006 E165 E166 E167 E168 P300 P301 P661 P663 P664 P728 P805 P806 P807 P810 P815 P816 P905 "
     "P912 P922 P923 P927", 2),
    ("P007 P060 P061 P062 P071 P072 P304 P305 P702 P703 P707 P708 P729 P920 P921", 3)]:
    for n in names.split():
        SINGLE_POINT_COUNTS[n] = count


def apply_single_point_counts(m):
    for d in m.params:
        if d["name"] in SINGLE_POINT_COUNTS:
            d["nr_of_points"] = SINGLE_POINT_COUNTS[d["name"]]


def default_help(d):
    text = d["description"].rstrip(".")
    if d["type"] == 2:
        return f"{text}: choose one of the listed settings."
    rng = d.get("values")
    if rng and len(rng.split()) >= 2:
        lo, hi = rng.split()[:2]
        return f"{text}. Enter a value from {lo} to {hi}" + (f" {d['units']}." if d.get("units") else ".")
    return f"{text}. Enter the value the installation needs."


def level_basic(m, tab, transducers, points=1, shared_units=True):
    m.p("P001", "Operation", tab, type=2, points=points, refresh_all=0,
        options=[("Level", 1), ("Space", 2), ("Distance", 3)], validation_type=0,
        help="Operation: Level reports material height, Space the empty room, Distance the range to the surface.")
    m.p("P002", "Material", tab, type=2, points=points, options=[("Liquid", 1), ("Solid", 2)])
    m.p("P003", "Maximum Process Speed", tab, type=2, points=2 if points > 1 else 1,
        options=[("Slow", 1), ("Medium", 2), ("Fast", 3)])
    m.p("P004", "Transducer", tab, type=2, points=points,
        options=[(t[0], i + 100) for i, t in enumerate(transducers)])
    m.p("P005", "Units", tab, type=2, options=LEVEL_UNITS, refresh_all=1,
        help="Units of every length parameter. A change converts the stored lengths.")
    m.p("P006", "Empty", tab, units="m", points=max(points, 2) if points > 1 else 1,
        validation_type=0, values="0 60", quoted=True)
    m.p("P007", "Span", tab, units="m", points=3 if points > 1 else 1, validation_type=0, values="0 60")


def write_vqk500():
    m = Model([("product_name", "VQK 500"), ("software_version", "3.05"), ("boot_version", "1.20"),
               ("def_param_file", "vqk500p2.fac"), ("input_device", "XDCR"), ("shared_xdcr", "1"),
               ("measure", "2"), ("default_baud_rate", "9600"), ("tvt_adjust", "1"),
               ("nr_of_points", "2"), ("nr_of_mA_outs", "2"), ("product_type", "LEVEL"),
               ("flash_support", "Kavelin")])
    pages = [("Basic Setup", "Point #", 1, 2), ("Measurement", "Point #", 1, 2), ("Volume", "Breakpoint #", 2, 32),
             ("Display", "", 0, 0), ("Fail-safe", "Point #", 1, 2), ("Relays", "Relay #", 1, 6),
             ("mA O/P", "mA O/P #", 1, 2), ("mA I/P", "mA I/P #", 1, 1), ("Discrete I/P's", "Input #", 1, 8),
             ("Data Logging", "Point #", 1, 2), ("Data Log Monitor", "", 0, 0), ("Communications", "Port #", 1, 2),
             ("Security", "", 0, 0), ("Echo Proc.", "Point #", 1, 2), ("TVT Shaper", "Breakpoint #", 2, 40),
             ("Temp. Comp.", "Point #", 1, 2), ("Range Cal.", "Point #", 1, 2), ("Test", "", 0, 0)]
    for pg in pages:
        m.frame(*pg)
    level_basic(m, "Basic Setup", TRANSDUCERS[:2] + TRANSDUCERS[3:], points=1)
    for n, d in [("P008", "Date"), ("P009", "Time")]:
        m.p(n, d, "Basic Setup", validation_type=5, no_checkbox=1)
    m.p("P010", "Dimension Units", "Basic Setup", type=2, options=[("Metres", 1), ("Feet", 2)])
    m.p("P011", "Level Offset", "Measurement", units="m", values="-99.999 99.999", validation_type=1)
    for i, d in enumerate(["Near Blanking", "Far Blanking", "Reading Hold", "Reading Rate",
                           "Damping Filter", "Level Limit"], 12):
        m.p(f"P{i:03d}", d, "Measurement", units="m" if i < 14 else "", points=2, values="0 99.999")
    m.p("P050", "Tank Shape", "Volume", type=2, points=1,
        options=[("None", 0), ("Flat Bottom", 1), ("Cone Bottom", 2), ("Half Sphere Bottom", 3),
                 ("Horizontal Cylinder", 4), ("Sphere", 5), ("Universal Linear", 9)])
    for i, d in enumerate(["Maximum Volume", "Tank Dimension A", "Tank Dimension L",
                           "Volume Units", "Volume Decimals"], 51):
        m.p(f"P{i:03d}", d, "Volume", units="m" if "Dimension" in d else "", values="0 99999")
    m.p("P056", "Level Breakpoints", "Volume", points=1, marks=32, units="m", values="0 99.999")
    m.p("P057", "Volume Breakpoints", "Volume", points=1, marks=32, values="0 99999")
    for i, d in enumerate(["Display Decimals", "Display Units", "Display Scroll"], 60):
        m.p(f"P{i:03d}", d, "Display", points=3, values="0 3" if i == 60 else None) if i == 60 else \
            m.p(f"P{i:03d}", d, "Display", points=3, type=2, options=[("Off", 0), ("On", 1)])
    m.p("P070", "Fail-safe Timer", "Fail-safe", units="min", values="0 9999")
    m.p("P071", "Fail-safe Material Level", "Fail-safe", points=3, type=2,
        options=[("Hold", 1), ("High", 2), ("Low", 3)])
    m.p("P072", "Fail-safe Level Advance", "Fail-safe", points=3, type=2,
        options=[("Restricted", 1), ("Immediate", 2), ("Slow", 3)])
    for r in range(100, 130):
        if r == 121:  # P121 is the relay logic below
            continue
        desc = ["Relay Function", "Relay Set Point On", "Relay Set Point Off", "Relay Hysteresis",
                "Relay Delay", "Relay Fail-safe"][(r - 100) % 6]
        m.p(f"P{r:03d}", f"{desc} {(r - 100) // 6 + 1}", "Relays", points=6, units="m" if "Set" in desc else "",
            values="0 99.999" if "Set" in desc else None)
    m.p("P121", "Relay Logic", "Relays", type=2, options=[("Normal", 0), ("Reversed", 1)])
    m.p("P136", "Relay Interlock", "Relays", type=2, options=[("Off", 0), ("On", 1)])
    for i, d in enumerate(["mA Range", "mA Function", "mA Output Allocation"], 200):
        m.p(f"P{i:03d}", d, "mA O/P", points=2, type=2,
            options=[("0-20 mA", 0), ("4-20 mA", 1), ("20-0 mA", 2), ("20-4 mA", 3)])
    m.p("P203", "mA Output Value", "mA O/P", points=2, units="mA", values="0 20.5", validation_type=0)
    for i in range(210, 216):
        m.p(f"P{i:03d}", ["mA at 0 %", "mA at 100 %", "mA Minimum", "mA Maximum", "mA Trim 4", "mA Trim 20"][i - 210],
            "mA O/P", points=2, units="mA", values="0 22")
    for i in range(250, 256):
        m.p(f"P{i:03d}", ["mA Input Range", "mA Input 0 %", "mA Input 100 %", "mA Input Damping",
                          "mA Input Scaling", "mA Input Value"][i - 250], "mA I/P", points=1,
            units="mA" if i in (251, 252, 255) else "", values="0 20")
    for i in range(270, 278):
        m.p(f"P{i:03d}", f"Discrete Input {i - 269} Function", "Discrete I/P's", points=8, type=2,
            options=[("Not used", 0), ("Backup level", 1), ("Pump interlock", 2), ("Alarm reset", 3)])
    for i, d in enumerate(["Data Logging Mode", "Data Logging Interval"], 300):
        m.p(f"P{i:03d}", d, "Data Logging", points=2, values="0 3600" if i == 301 else None)
    for i in (304, 305):
        m.p(f"P{i:03d}", ["Log Trigger Level", "Log Trigger Band"][i - 304], "Data Logging", points=3,
            units="m", values="0 99.999")
    m.p("P785", "Logging Start Date/Time", "Data Logging", validation_type=6, no_checkbox=1)
    for i in range(320, 328):
        m.p(f"P{i:03d}", ["Logged Readings", "Oldest Log Entry", "Newest Log Entry", "Log Memory Used",
                          "Log Minimum", "Log Maximum", "Log Average", "Log Clear"][i - 320],
            "Data Log Monitor", points=1)
    m.p("P000", "Lock", "Security", validation_type=1, values="0 9999",
        help="Enter the lock code to protect the parameters from change.")
    m.p("P340", "Security Code Change", "Security", validation_type=1)
    m.p("P341", "Run Time", "Test", units="days", no_checkbox=1)
    m.p("P347", "Hardware Options", "Test", validation_type=3, no_checkbox=1,
        help="Option bits of the fitted I/O boards, four hexadecimal digits.")
    m.p("P348", "Feature Options", "Test", validation_type=3, no_checkbox=1,
        help="Option bits of the enabled features, four hexadecimal digits.")
    for i in range(400, 412):
        m.p(f"P{i:03d}", ["Port Protocol", "Port Address", "Port Baud Rate", "Port Parity", "Port Data Bits",
                          "Port Stop Bits", "Port Modem", "Port Hang-up Timer", "Port Timeout",
                          "Port Retries", "Port Format", "Port Swap Bytes"][i - 400], "Communications", points=2)
    m.p("P450", "Modem Initialisation", "Communications", validation_type=4,
        help="Text sent to an attached modem when the port opens.")
    for i in range(600, 613):
        m.p(f"P{i:03d}", f"Range Extension {i - 599}", "Range Cal.", units="m", values="0 99.999")
    m.p("P618", "Range Offset Trim", "Range Cal.", units="m", values="-9.999 9.999", validation_type=1)
    for i in (620, 621, 622, 623, 630, 633):
        m.p(f"P{i:03d}", f"Sound Velocity Setting {i}", "Range Cal.", units="m/s", values="50 2000")
    for i in (640, 641, 642):
        m.p(f"P{i:03d}", f"Temperature Reading {i - 639}", "Temp. Comp.", units="\u00b0C", values="-50 150",
            validation_type=1)
    for i in range(650, 655):
        m.p(f"P{i:03d}", f"Temperature Setting {i - 649}", "Temp. Comp.", units="\u00b0C", values="-50 150",
            validation_type=1)
    for i in (660, 661, 663, 664):
        m.p(f"P{i:03d}", f"Temperature Source {i - 659}", "Temp. Comp.", type=2,
            options=[("Transducer", 1), ("Fixed", 2), ("External", 3)])
    for i in list(range(700, 714)) + [728, 729]:
        m.p(f"P{i:03d}", f"Echo Timing {i - 699}", "Echo Proc.", values="0 9999")
    m.p("P740", "Timed Measurement Interval", "Test", units="s", values="0 3600")
    for i in range(770, 777):
        m.p(f"P{i:03d}", f"Scan Setting {i - 769}", "Test", values="0 9")
    m.p("P780", "Profile Pointer", "Test", points=2, marks=20, mapPTM=1, no_checkbox=1,
        help="Point and record number of a stored profile, written as point:record.")
    for i in list(range(800, 808)) + [810, 815, 816] + list(range(817, 824)) + [825] + list(range(830, 836)) \
            + list(range(840, 846)) + [850, 851, 852]:
        if i == 832:
            m.p("P832", "TVT Bias", "TVT Shaper", marks=40, values="-50 50", validation_type=1,
                help="Bias of each threshold breakpoint; the echo view moves it with its slider.")
        else:
            m.p(f"P{i:03d}", f"Echo Setting {i - 799}", "Echo Proc.", values="0 99")
    for i in (905, 911, 912) + tuple(range(920, 928)):
        name = {905: "Transducer Pulse", 911: "mA Output Reading", 912: "Transducer Temperature",
                920: "Reading", 921: "Material Level", 922: "Space", 923: "Distance", 924: "Volume",
                925: "Flow Rate", 926: "Head", 927: "Totaliser"}[i]
        m.p(f"P{i:03d}", name, "Test", units={911: "mA", 912: "\u00b0C"}.get(i, "m" if 920 <= i <= 923 else ""),
            **({"validation_type": 1} if i == 912 else {}))
    m.p("P342", "Remote Access", "Security", validation_type=4, validation_string="ON,OFF,READ")
    m.p("P343", "Display Contrast", "Display", values="5")
    # Fill the remaining pages so that the model is large enough to time.
    for i in range(500, 560):
        m.p(f"P{i:03d}", f"Pump Control Setting {i - 499}", "Relays", points=6, values="0 9999")
    for i in range(860, 900):
        m.p(f"P{i:03d}", f"Echo Diagnostic {i - 859}", "Echo Proc.", points=2, no_checkbox=1)
    for i in range(150, 200):
        m.p(f"P{i:03d}", f"Alarm Setting {i - 149}", "Relays", points=6, units="m", values="0 99.999")
    for i in range(420, 450):
        m.p(f"P{i:03d}", f"Network Setting {i - 419}", "Communications", points=2, values="0 255")
    m.p("P999", "Master Reset", "Test", validation_type=1, no_checkbox=1,
        help="Restores the factory settings of the chosen point, or of all points with 0.")
    for i in range(165, 169):
        m.p(f"E{i:03d}", f"Extended Echo Setting {i - 164}", "Echo Proc.", points=2, values="0 255")
    apply_single_point_counts(m)
    m.pictures = [[("frame_name", "Basic Setup"), ("picture_file", "tank.bmp"), ("left", 6150), ("top", 3400),
                   ("width", 1500), ("height", 2100)],
                  [("frame_name", "Volume"), ("picture_file", "vessel.bmp"), ("left", 6150), ("top", 3400),
                   ("width", 1500), ("height", 2100)]]
    m.labels = [[("frame_name", "Basic Setup"), ("text", "Single point: one transducer serves the point"),
                 ("font", "Arial"), ("colour", "&H800000"), ("left", 120), ("top", 5340),
                 ("width", 5500), ("height", 300), ("size", 9)],
                [("frame_name", "Test"), ("text", "Readings are refreshed on request"), ("font", "Arial"),
                 ("colour", "255"), ("left", 120), ("top", 5340), ("width", 5500), ("height", 300),
                 ("size", 8)]]
    # Give every parameter a long help text: the script then has the size of a full model.
    for d in m.params:
        base = d.get("help") or default_help(d)
        d["help"] = base + " See the instrument manual, section on " + d["tabname"] + \
            ", for how this setting acts together with the other settings of the page."
    write_text("vqk500p2.cfg", m.lines())
    return m


def write_quinmark(product, filename, points, transducers):
    m = Model([("product_name", product), ("software_version", "2.40"), ("boot_version", "1.02"),
               ("def_param_file", filename.replace(".cfg", ".fac")), ("input_device", "XDCR"),
               ("shared_xdcr", "1"), ("measure", "1"), ("default_baud_rate", "9600"), ("tvt_adjust", "0"),
               ("nr_of_points", str(points)), ("nr_of_mA_outs", "2"), ("product_type", "LEVEL"),
               ("flash_support", "Kavelin_down_only")])
    for pg in [("Basic Setup", "Point #", 1, points), ("Measurement", "Point #", 1, points),
               ("Fail-safe", "Point #", 1, points), ("mA O/P", "mA O/P #", 1, 2), ("Echo Proc.", "Point #", 1, points),
               ("Temp. Comp.", "Point #", 1, points), ("Security", "", 0, 0), ("Test", "", 0, 0)]:
        m.frame(*pg)
    level_basic(m, "Basic Setup", transducers, points=1)
    m.p("P008", "Date", "Basic Setup", validation_type=5, no_checkbox=1)
    m.p("P009", "Time", "Basic Setup", validation_type=5, no_checkbox=1)
    for i in range(50, 56):
        m.p(f"P{i:03d}", f"Volume Setting {i - 49}", "Measurement", values="0 99999")
    for i in (60, 61, 62):
        m.p(f"P{i:03d}", f"Display Setting {i - 59}", "Measurement", points=3)
    m.p("P070", "Fail-safe Timer", "Fail-safe", units="min", values="0 9999")
    m.p("P071", "Fail-safe Material Level", "Fail-safe", points=3, type=2,
        options=[("Hold", 1), ("High", 2), ("Low", 3)])
    m.p("P072", "Fail-safe Level Advance", "Fail-safe", points=3, type=2,
        options=[("Restricted", 1), ("Immediate", 2), ("Slow", 3)])
    m.p("P121", "Relay Logic", "Fail-safe", type=2, options=[("Normal", 0), ("Reversed", 1)])
    m.p("P136", "Relay Interlock", "Fail-safe", type=2, options=[("Off", 0), ("On", 1)])
    for i in (200, 201, 210, 211):
        m.p(f"P{i:03d}", f"mA Setting {i - 199}", "mA O/P", points=2, units="mA", values="0 22")
    for i in (300, 301, 304, 305, 320, 321, 322, 323):
        m.p(f"P{i:03d}", f"Record Setting {i - 299}", "Measurement", values="0 9999")
    m.p("P000", "Lock", "Security", validation_type=1, values="0 9999")
    m.p("P348", "Feature Options", "Test", validation_type=3, no_checkbox=1)
    for i in list(range(600, 609)) + [610, 611, 620, 621, 622, 623, 630, 633, 640, 641, 642]:
        m.p(f"P{i:03d}", f"Range Setting {i - 599}", "Measurement", units="m", values="0 99.999")
    for i in list(range(650, 655)) + [660, 661, 663, 664]:
        m.p(f"P{i:03d}", f"Temperature Setting {i - 649}", "Temp. Comp.", units="\u00b0C", values="-50 150",
            validation_type=1)
    for i in list(range(700, 714)) + [728, 729] + list(range(800, 808)) + [810, 815, 816] \
            + list(range(817, 824)) + [825, 830, 831, 833, 834, 835] + list(range(840, 846)) + [850, 851, 852]:
        m.p(f"P{i:03d}", f"Echo Setting {i - 699}", "Echo Proc.", values="0 99")
    m.p("P832", "TVT Bias", "Echo Proc.", marks=40, values="-50 50", validation_type=1)
    for i in (905, 911, 912, 920, 921, 922, 923, 924, 925, 926, 927):
        m.p(f"P{i:03d}", f"Reading {i - 904}", "Test", units="m" if i >= 920 else "")
    m.p("P999", "Master Reset", "Test", validation_type=1, no_checkbox=1)
    for i in range(165, 169):
        m.p(f"E{i:03d}", f"Extended Echo Setting {i - 164}", "Echo Proc.", points=2, values="0 255")
    apply_single_point_counts(m)
    m.labels = [[("frame_name", "Basic Setup"), ("text", "Single point operation"), ("font", "Arial"),
                 ("colour", "0"), ("left", 120), ("top", 5340), ("width", 5500), ("height", 300), ("size", 9)]]
    write_text(filename, m.lines())
    return m


def write_torvale():
    m = Model([("product_name", "Torvale 200"), ("software_version", "1.12"), ("boot_version", "1.00"),
               ("def_param_file", "torv200.fac"), ("input_device", "ANTENNA"), ("shared_xdcr", "1"),
               ("measure", "3"), ("default_baud_rate", "19200"), ("tvt_adjust", "1"), ("nr_of_points", "1"),
               ("nr_of_mA_outs", "1"), ("product_type", "LEVEL"), ("flash_support", "Modbus")])
    for pg in [("Basic Setup", "", 0, 0), ("Measurement", "", 0, 0), ("Fail-safe", "", 0, 0), ("mA O/P", "", 0, 0),
               ("Echo Proc.", "", 0, 0), ("Test", "", 0, 0)]:
        m.frame(*pg)
    level_basic(m, "Basic Setup", TRANSDUCERS[5:], points=1)
    for i in range(10, 18):
        m.p(f"P{i:03d}", f"Measurement Setting {i - 9}", "Measurement", values="0 99.999", units="m")
    m.p("P018", "Reserved", "Measurement", type=0)
    m.p("P019", "Reserved", "Measurement", omit_section=True)
    m.p("P070", "Fail-safe Timer", "Fail-safe", units="min", values="0 9999")
    m.p("P071", "Fail-safe Material Level", "Fail-safe", type=2, options=[("Hold", 1), ("High", 2), ("Low", 3)])
    for i in (200, 201, 210, 211):
        m.p(f"P{i:03d}", f"mA Setting {i - 199}", "mA O/P", units="mA", values="0 22")
    for i in range(800, 820):
        m.p(f"P{i:03d}", f"Echo Setting {i - 799}", "Echo Proc.", values="0 99")
    m.p("P832", "TVT Bias", "Echo Proc.", marks=40, values="-50 50", validation_type=1)
    for i in (911, 920, 921, 922, 923):
        m.p(f"P{i:03d}", f"Reading {i - 910}", "Test", units="mA" if i == 911 else "m")
    m.p("P999", "Master Reset", "Test", validation_type=1, no_checkbox=1)
    write_text("torv200.cfg", m.lines())
    return m


def write_rht300():
    m = Model([("product_name", "RHT 300"), ("software_version", "2.03"), ("boot_version", "1.01"),
               ("def_param_file", "rht300.fac"), ("input_device", "XDCR"), ("shared_xdcr", "1"),
               ("measure", "1"), ("default_baud_rate", "9600"), ("tvt_adjust", "0"), ("nr_of_points", "1"),
               ("nr_of_mA_outs", "1"), ("product_type", "LEVEL"), ("flash_support", "Kavelin")])
    for pg in [("Basic Setup", "", 0, 0), ("Measurement", "", 0, 0), ("Fail-safe", "", 0, 0), ("mA O/P", "", 0, 0),
               ("Security", "", 0, 0), ("Test", "", 0, 0)]:
        m.frame(*pg)
    level_basic(m, "Basic Setup", TRANSDUCERS[2:3], points=1)
    for i in range(10, 15):
        m.p(f"P{i:03d}", f"Measurement Setting {i - 9}", "Measurement", values="0 99.999", units="m")
    m.p("P070", "Fail-safe Timer", "Fail-safe", units="min", values="0 9999")
    for i in (200, 201, 210, 211):
        m.p(f"P{i:03d}", f"mA Setting {i - 199}", "mA O/P", units="mA", values="0 22")
    m.p("P000", "Lock", "Security", validation_type=1, values="0 9999")
    m.p("P740", "Timed Measurement Interval", "Test", units="s", values="0 3600")
    for i in (911, 920, 921, 922, 923):
        m.p(f"P{i:03d}", f"Reading {i - 910}", "Test", units="mA" if i == 911 else "m")
    m.p("P999", "Master Reset", "Test", validation_type=1, no_checkbox=1)
    write_text("rht300.cfg", m.lines())
    return m


def write_qmi(product, filename, version, speed_units, imperial=False):
    # The first option of P004 is the factory units system; the factory
    # units texts of P011 (the rate caption of Units 1) and of P014-P017
    # belong to that system.
    m = Model([("product_name", product), ("software_version", version), ("boot_version", "1.00"),
               ("def_param_file", filename.replace(".cfg", ".fac")), ("input_device", "LOADCELL"),
               ("shared_xdcr", "0"), ("measure", "0"), ("default_baud_rate", "19200"), ("tvt_adjust", "0"),
               ("nr_of_points", "1"), ("nr_of_mA_outs", "1"), ("product_type", "QMI"),
               ("flash_support", "Kavelin")])
    for pg in [("Basic Setup", "", 0, 0), ("Calibration", "", 0, 0), ("Totaliser", "Totaliser #", 1, 2),
               ("mA O/P", "", 0, 0), ("Security", "", 0, 0), ("Test", "", 0, 0)]:
        m.frame(*pg)
    m.p("P001", "Language", "Basic Setup", type=2, options=[("English", 1)])
    m.p("P002", "Test Reference", "Basic Setup", type=2, options=[("Weight", 1), ("Chain", 2), ("ECal", 3)])
    m.p("P003", "Number of Load Cells", "Basic Setup", type=2, options=[("1", 1), ("2", 2), ("4", 4)])
    systems = [("Imperial", 1), ("Metric", 2)]
    m.p("P004", "Rate Measurement System", "Basic Setup", type=2, refresh_all=1,
        options=systems if imperial else systems[::-1],
        help="Imperial or metric units for rate, speed and totals.")
    m.p("P005", "Rate Units", "Basic Setup", type=2, refresh_all=1,
        options=[("Units 1", 1), ("Units 2", 2), ("Units 3", 3), ("Units 4", 4), ("Units 5", 5)],
        help="Units of the flow rate; the names depend on the rate measurement system.")
    m.p("P011", "Design Rate", "Basic Setup", units="tons/hr" if imperial else "tonnes/hr", values="0 99999")
    m.p("P014", "Design Speed", "Basic Setup", units=speed_units[0], values="0 99.99")
    m.p("P015", "Speed Constant", "Basic Setup", units=speed_units[1], values="0 99999")
    m.p("P016", "Belt Length", "Basic Setup", units=speed_units[2], values="0 9999")
    m.p("P017", "Test Load", "Basic Setup", units=speed_units[3], values="0 9999")
    for i in range(18, 30):
        m.p(f"P{i:03d}", f"Calibration Setting {i - 17}", "Calibration", values="0 99999")
    for i in range(620, 640):
        m.p(f"P{i:03d}", f"Totaliser Setting {i - 619}", "Totaliser", points=2, values="0 99999")
    for i in (200, 201, 212, 213, 214):
        m.p(f"P{i:03d}", f"mA Setting {i - 199}", "mA O/P", units="mA", values="0 22")
    m.p("P000", "Lock", "Security", validation_type=1, values="0 9999")
    for i in (911, 940, 941, 942):
        m.p(f"P{i:03d}", f"Reading {i - 910}", "Test", units="mA" if i == 911 else "")
    m.p("P999", "Master Reset", "Test", validation_type=1, no_checkbox=1)
    m.p("E101", "Extended Calibration", "Calibration", values="0 255")
    write_text(filename, m.lines())
    return m


def write_bmp(name, colour):
    w, h = 16, 16
    row = bytes(colour) * w
    pixels = row * h
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(os.path.join(DATA, name), "wb") as f:
        f.write(header + info + pixels)


def main():
    models = [("Sabrevane VQK500 Phase II", "vqk500p2.cfg"), ("Quinmark 200", "quin200.cfg"),
              ("Quinmark 100", "quin100.cfg"), ("Torvale 200", "torv200.cfg"), ("RHT 300", "rht300.cfg"),
              ("VA100", "va100.cfg"), ("RI500", "ri500.cfg"), ("ZA500", "za500.cfg")]
    write_vqk500()
    write_quinmark("Quinmark 200", "quin200.cfg", 2, TRANSDUCERS[:4])
    write_quinmark("Quinmark 100", "quin100.cfg", 2, TRANSDUCERS[:2])
    write_torvale()
    write_rht300()
    write_qmi("VA100", "va100.cfg", "1.30", ("m/sec", "pulses/m", "m", "kg/m"))
    write_qmi("RI500", "ri500.cfg", "2.10", ("ft/min", "pulses/ft", "ft", "lbs/ft"), imperial=True)
    write_qmi("ZA500", "za500.cfg", "3.00", ("m/sec", "pulses/m", "m", "kg/m"))
    lines = ["; Kavelin Plus product list", "[Products]"]
    lines += [f"prd{i}={name}" for i, (name, _) in enumerate(models, 1)]
    lines += ["", "[Languages]", "lng1=English", ""]
    for i, (_, cfg) in enumerate(models, 1):
        lines += [f"[Prod{i}]", f"cfg1={cfg}", ""]
    write_text("products.dat", lines[:-1])
    tl = ["; Transducer limits: maximum range and blanking distance in metres"]
    for name, mx, blank in TRANSDUCERS:
        tl += ["", f"[{name}]", f"max={mx}", f"blank={blank}"]
    write_text("trnsduc.cfg", tl)
    write_bmp("tank.bmp", (200, 160, 60))
    write_bmp("vessel.bmp", (60, 160, 200))


if __name__ == "__main__":
    main()
