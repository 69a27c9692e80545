#!/usr/bin/env python3
"""Gathers starting inputs for each fuzz target from a folder of pictures.

    fuzz/seeds.py PICTURES OUT [LOOKS]

Whole files go to the targets that open files; the blocks inside them (EXIF, XMP, IPTC, ICC, opcode lists, lossless
JPEG tiles) go to the targets that parse one block. OUT/<subject>/ gets one file per input, named by its digest.
"""

import hashlib
import pathlib
import struct
import sys
import zlib

MOST_BYTES = 4 << 20  # Larger files only slow every run down.
seeds = {}


def add(subject, data):
    if 0 < len(data) <= MOST_BYTES + 64:
        seeds.setdefault(subject, {})[hashlib.sha1(data).hexdigest()] = data


# ---- TIFF


TYPE_SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 6: 1, 7: 1, 8: 2, 9: 4, 10: 8, 11: 4, 12: 8, 13: 4, 16: 8, 17: 8, 18: 8}
SUB_DIRECTORIES = {330: 0, 34665: 1, 34853: 2, 40965: 3}  # SubIFDs, EXIF, GPS, interoperability.


class Tiff:
    """The entries of every directory of a TIFF structure, as (parent, tag, type, count, value bytes)."""

    def __init__(self, data, base=0):
        self.data, self.base, self.entries, self.seen = data, base, [], set()
        order = data[base : base + 2]
        if order not in (b"II", b"MM"):
            raise ValueError("not TIFF")
        self.e = "<" if order == b"II" else ">"
        (first,) = struct.unpack_from(self.e + "I", data, base + 4)
        self.walk(first, 0)

    def walk(self, offset, parent):
        while offset and offset not in self.seen and self.base + offset + 2 <= len(self.data):
            self.seen.add(offset)
            at = self.base + offset
            (count,) = struct.unpack_from(self.e + "H", self.data, at)
            for i in range(min(count, 1000)):
                p = at + 2 + 12 * i
                if p + 12 > len(self.data):
                    return
                tag, kind, n = struct.unpack_from(self.e + "HHI", self.data, p)
                size = TYPE_SIZES.get(kind, 1) * n
                if size <= 4:
                    value = self.data[p + 8 : p + 8 + size]
                else:
                    (where,) = struct.unpack_from(self.e + "I", self.data, p + 8)
                    value = self.data[self.base + where : self.base + where + size]
                self.entries.append((parent, tag, kind, n, value))
                if tag in SUB_DIRECTORIES and kind in (4, 13):
                    for sub in self.numbers(kind, value):
                        self.walk(sub, SUB_DIRECTORIES[tag])
            following = at + 2 + 12 * count
            if following + 4 > len(self.data):
                return
            (offset,) = struct.unpack_from(self.e + "I", self.data, following)
            parent = 0

    def numbers(self, kind, value):
        letter = {3: "H", 4: "I", 13: "I", 16: "Q"}.get(kind)
        if not letter:
            return []
        width = struct.calcsize(letter)
        return list(struct.unpack_from(self.e + letter * (len(value) // width), value))

    def by_directory(self):
        """The entries grouped by the directory they came from, in order."""
        groups, current = [], None
        for entry in self.entries:
            if entry[1] == 256 or current is None:
                current = []
                groups.append(current)
            current.append(entry)
        return groups


PROFILE_TAGS = {50708, 50721, 50722, 50725, 50726, 50778, 50779, 50932, 50936, 50937, 50938, 50939, 50940, 50941, 50942,
                50964, 50965, 50981, 50982, 51107, 51108, 51109, 51110}


def profile_file(entries, e="<"):
    """A camera profile of its own: a TIFF layout with its own magic number and one directory."""
    entries = sorted(entries, key=lambda entry: entry[0])
    out = bytearray((b"II" if e == "<" else b"MM") + struct.pack(e + "HI", 17234, 8))
    out += struct.pack(e + "H", len(entries))
    values = bytearray()
    start = 8 + 2 + 12 * len(entries) + 4
    for tag, kind, n, value in entries:
        if len(value) <= 4:
            out += struct.pack(e + "HHI", tag, kind, n) + value.ljust(4, b"\0")
        else:
            out += struct.pack(e + "HHII", tag, kind, n, start + len(values))
            values += value + b"\0" * (len(value) % 2)
    return bytes(out + struct.pack(e + "I", 0) + values)


def exif_records(tiff, big):
    """The entries as the EXIF target takes them: kind, tag, count and value, with no offsets."""
    out = bytearray()
    e = ">" if big else "<"
    for parent, tag, kind, n, value in tiff.entries:
        if n > 255 or kind > 15:
            continue
        record = bytes([kind * 16 + parent % 4]) + struct.pack(e + "H", tag) + bytes([n]) + value
        out += record
    if len(out) % 2 != (0 if big else 1):
        out += b"\0"
    return bytes(out)


MAKER_NOTE_MAKES = [b"CANON", b"NIKON", b"SEIKO EPSON", b"HASSELBLAD", b"OLYMPUS", b"PENTAX", b"EASTMAN KODAK", b"FUJIFILM", b"SONY", b"SAMSUNG"]  # In the order of the maker-note target's makes.


def from_tiff(data, base=0, whole=True):
    try:
        tiff = Tiff(data, base)
    except (ValueError, struct.error):
        return
    add("exif", exif_records(tiff, tiff.e == ">"))
    entries = {}
    maker_notes = []
    for parent, tag, kind, n, value in tiff.entries:
        entries.setdefault(tag, []).append((kind, value))
        if tag == 700:
            add("xmp", value)
            add("settings_xmp", value)
        elif tag == 33723:
            add("iptc", value)
        elif tag == 34675:
            add("icc_profile", value)
        elif tag in (51008, 51009, 51022):
            for stage in range(3):
                add("opcode_list", bytes([stage | 0x40]) + value)
        elif tag == 37500:
            maker_notes.append(value)
        elif tag == 34310:
            add("leaf_data", value)
    make = next((value for _, tag, _, _, value in tiff.entries if tag == 271), b"").upper()
    if whole and make.startswith(b"CANON") and data[base + 8 : base + 10] == b"CR":
        from_cr2(data[base:])
    elif whole and make.startswith(b"NIKON"):
        from_nef(tiff, data)
    elif whole and make.startswith(b"SONY"):
        from_arw(data)
    for index, prefix in enumerate(MAKER_NOTE_MAKES):
        if make.startswith(prefix):
            for note in maker_notes:
                add("maker_note", bytes([index | (0x80 if tiff.e == ">" else 0)]) + note)
    profile = [entry[1:] for entry in tiff.entries if entry[0] == 0 and entry[1] in PROFILE_TAGS]
    if any(entry[0] == 50721 for entry in profile):
        add("camera_profile", profile_file(profile, tiff.e))
    if not whole:
        return
    # The first strip or tile of each losslessly compressed directory.
    for directory in tiff.by_directory():
        fields = {tag: (kind, value) for _, tag, kind, _, value in directory}
        if fields.get(259) and tiff.numbers(*fields[259])[:1] == [7]:
            offsets = fields.get(273) or fields.get(324)
            counts = fields.get(279) or fields.get(325)
            if offsets and counts:
                start, length = tiff.numbers(*offsets)[0], tiff.numbers(*counts)[0]
                add("lossless_jpeg", data[base + start : base + start + length])


# ---- Camera readers


# The knobs that follow the file of a camera reader's target: the first decodes in order, the others on several
# threads in pieces of different sizes.
CR2_KNOBS = [bytes(14) + b"\xff\x0f", b"\0\x08" + bytes(12) + b"\xff\x0f", b"\0\x38" + bytes(12) + b"\xff\x0f"]
FRAME_ROWS = 48  # Of a lossless frame cut short, to keep the inputs small.


def ifd_chain(data, e):
    """The entries of each directory of the main chain, by tag: (type, count, where the entry is)."""
    chain, (offset,) = [], struct.unpack_from(e + "I", data, 4)
    while offset and offset + 2 <= len(data) and len(chain) < 8:
        (count,) = struct.unpack_from(e + "H", data, offset)
        entries = {}
        for i in range(count):
            p = offset + 2 + 12 * i
            if p + 12 > len(data):
                return chain
            tag, kind, n = struct.unpack_from(e + "HHI", data, p)
            entries[tag] = (kind, n, p)
        chain.append(entries)
        if offset + 2 + 12 * count + 4 > len(data):
            break
        (offset,) = struct.unpack_from(e + "I", data, offset + 2 + 12 * count)
    return chain


def cut_frame(frame, rows):
    """A lossless JPEG frame of its first rows, with enough of its codes for them; None for another stream."""
    sof, sos = frame.find(b"\xff\xc3"), frame.find(b"\xff\xda")
    if sof < 0 or sos < 0:
        return None
    (height,) = struct.unpack_from(">H", frame, sof + 5)
    (length,) = struct.unpack_from(">H", frame, sos + 2)
    start = sos + 2 + length
    if height <= rows:
        return frame
    codes = (len(frame) - start) * rows * 3 // (2 * height) + 4096
    head = bytearray(frame[:start])
    struct.pack_into(">H", head, sof + 5, rows)
    return bytes(head) + frame[start : start + codes] + b"\xff\xd9"


def from_cr2(data):
    """Each file, and one whose raw frame is cut to its first rows, with the knobs of the target."""
    e = "<" if data[:2] == b"II" else ">"
    files = [data]
    chain = ifd_chain(data, e)
    if len(chain) >= 4 and 273 in chain[3] and 279 in chain[3]:
        raw = chain[3]
        (offset,) = struct.unpack_from(e + "I", data, raw[273][2] + 8)
        (count,) = struct.unpack_from(e + "I", data, raw[279][2] + 8)
        frame = cut_frame(data[offset : offset + count], FRAME_ROWS)
        if frame and offset + count == len(data):
            cut = bytearray(data[:offset] + frame)
            struct.pack_into(e + "I", cut, raw[279][2] + 8, len(frame))
            files.append(bytes(cut))
            add("lossless_jpeg", frame)
    for file in files:
        for knobs in CR2_KNOBS:
            add("canon_cr2", file + knobs)


def from_nef(tiff, data):
    """The whole file, read as the camera that it names, and the start of each compressed frame for the decoder
    alone, for the Nikon target; the header's last byte but one of each chooses the decoding in pieces."""
    for pieces in (0, 8, 0x28):
        for compression in range(4):
            header = bytearray(33)
            header[0] = 0xFF
            header[9], header[10] = compression, pieces
            add("nikon", b"\0" + bytes(header) + data)
    for directory in tiff.by_directory():
        fields = {tag: (kind, value) for _, tag, kind, _, value in directory}
        if fields.get(259) and tiff.numbers(*fields[259])[:1] == [34713] and 273 in fields and 279 in fields:
            start = tiff.numbers(*fields[273])[0]
            for pieces in (0, 8, 0x18):
                header = bytes([0xFF, 0xFF, 0, 0, 0, 0xFF, 0, pieces])
                add("nikon", b"\1" + header + bytes(8) + data[start : start + (96 << 10)])


def from_arw(data):
    """The whole file for the Sony target, read as the camera wrote it: once as it is, and once with the previews
    that the host may take in place of the raw data."""
    for header in (bytes(4), b"\2" + bytes(3)):
        add("sony", b"\0" + header + data)


# The first models of the CRW target's list, by the names that CIFF files give their cameras, and their places in it.
CRW_MODELS = [(b"Canon EOS D30", 0), (b"Canon PowerShot G1", 1), (b"Canon PowerShot G2", 2),
              (b"Canon PowerShot 600", 3), (b"Canon PowerShot A5", 4), (b"Canon PowerShot Pro70", 5),
              (b"Canon EOS 300D DIGITAL", 6), (b"Canon EOS DIGITAL REBEL", 6), (b"Canon EOS Kiss Digital", 6),
              (b"Canon PowerShot Pro90 IS", 7)]


def from_crw(data):
    """The whole file of a model that the CRW target knows, with knobs that name the model, each decoder table, the
    raw data's start (the first record, after the header) and an ISO above 100."""
    (start,) = struct.unpack_from("<I", data, 2)
    for name, index in CRW_MODELS:
        if b"Canon\0" + name + b"\0" in data:
            for table in range(3):
                add("canon_crw", data + bytes([1, index, table, 0, start & 0xFF, start >> 8, 0, 0, 0, 200]) + bytes(6))


# ---- JPEG and PNG


def jpeg_segments(data):
    at = 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        if marker == 0xDA:
            return
        (length,) = struct.unpack_from(">H", data, at + 2)
        yield marker, data[at + 4 : at + 2 + length]
        at += 2 + length


def from_jpeg(data):
    icc = []
    for marker, body in jpeg_segments(data):
        if marker == 0xE1 and body.startswith(b"Exif\0\0"):
            from_tiff(body, 6, whole=False)
        elif marker == 0xE1 and body.startswith(b"http://ns.adobe.com/xap/1.0/\0"):
            add("xmp", body[29:])
            add("settings_xmp", body[29:])
        elif marker == 0xE2 and body.startswith(b"ICC_PROFILE\0"):
            icc.append(body[14:])
        elif marker == 0xED and body.startswith(b"Photoshop 3.0\0"):
            resources = body[14:]
            at = 0
            while at + 12 <= len(resources) and resources[at : at + 4] == b"8BIM":
                (kind,) = struct.unpack_from(">H", resources, at + 4)
                name = resources[at + 6]
                at += 6 + ((name + 2) & ~1)
                (length,) = struct.unpack_from(">I", resources, at)
                if kind == 0x0404:
                    add("iptc", resources[at + 4 : at + 4 + length])
                at += 4 + ((length + 1) & ~1)
    if icc:
        add("icc_profile", b"".join(icc))


def from_png(data):
    at = 8
    while at + 12 <= len(data):
        (length,) = struct.unpack_from(">I", data, at)
        kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        try:
            if kind == b"iCCP":
                add("icc_profile", zlib.decompress(body[body.index(b"\0") + 2 :]))
            elif kind == b"eXIf":
                from_tiff(body, 0, whole=False)
            elif kind == b"iTXt" and body.startswith(b"XML:com.adobe.xmp\0"):
                add("xmp", body.split(b"\0", 4)[-1])
        except (ValueError, zlib.error):
            pass
        at += 12 + length


# ---- Inputs of the targets whose files no picture holds


def made_up():
    le = lambda *words: struct.pack("<" + "I" * len(words), *words)
    be = lambda form, *values: struct.pack(">" + form, *values)

    def dataset(record, number, text):
        return bytes([0x1C, record, number]) + be("H", len(text)) + text

    add("iptc", dataset(1, 90, b"\x1b%G") + dataset(2, 5, b"Title") + dataset(2, 25, b"one") + dataset(2, 25, b"two")
        + dataset(2, 55, b"20240131") + dataset(2, 60, b"101500+0100") + dataset(2, 120, b"A caption"))

    # Opcodes as a DNG file holds them: an area, and then what each one needs.
    area = be("8I", 0, 0, 32, 24, 0, 1, 1, 1)
    opcodes = {
        1: be("I6d2d", 1, 1, 0.01, 0, 0, 0, 0, 0.5, 0.5),
        3: be("7d", 1, -0.2, 0.05, 0, 0, 0.5, 0.5),
        4: be("2I", 0, 0),
        5: be("3I", 0, 1, 1) + be("2I", 3, 4) + be("4I", 1, 1, 2, 2),
        6: be("4I", 1, 1, 30, 22),
        7: area + be("I3H", 3, 0, 30000, 65535),
        8: area + be("I3d", 2, 0, 1.1, -0.1),
        9: area + be("2I4dI", 2, 2, 1, 1, 0, 0, 1) + be("4f", 1, 1.1, 0.9, 1),
        10: area + be("I2f", 2, 0.01, -0.01),
        11: area + be("I2f", 2, 0.01, -0.01),
        12: area + be("I2f", 2, 1.01, 0.99),
        13: area + be("I2f", 2, 1.01, 0.99),
    }
    for code, parameters in opcodes.items():
        opcode = be("4I", code, 0x01030000, code % 2, len(parameters)) + parameters
        for choice in (0x00, 0x41, 0x82, 0xC0):
            add("opcode_list", bytes([choice]) + be("I", 1) + opcode)

    # The first byte chooses lines of settings, a look table or an RGB table.
    add("settings_records", b"\0" + b"\n".join([
        b"blur_radius = 0.250000, active = True",
        b"centerX = 0.000000, centerY = 0.123457, radius = 0.150000, sourceState = sourceSetExplicitly, sourceX = 0.25, "
        b"sourceY = 1.000000, spotType = clone, opacity = 0.5000",
        b"x = 0.25, y = 0.5, width = 0.01, height = 0.02, alpha = -0.1, density = 0.1, strength = 0.2, redBias = 0.3, "
        b"pupilSize = 0.5, pupilDarkenAmount = 0.75, adaptivePupilColor = 1, gammaEncodeCorrection = 0",
        b"frame_length_edge = 1.000000, frame_length_short_edge = 3.000000, frame_length_long_edge = 2.000000",
        b"mask_area_size = 3, texture_file = a.png",
        b"blend_processtype = 1, blend_pattern = 0, blend_alpha = 0.500000, blend_image = Leak.jpg"]))
    hues, saturations, values = 2, 2, 1
    look = le(0, 2, hues, saturations, values) + struct.pack("<%df" % (3 * hues * saturations * values),
                                                            *[0.01] * (3 * hues * saturations * values))
    add("settings_records", b"\1" + look + le(0) + struct.pack("<2d", 0, 2))
    divisions = 2
    samples = struct.pack("<%dH" % (3 * divisions**3), *[100] * (3 * divisions**3))
    add("settings_records", b"\2" + le(1, 1, 3, divisions) + samples + le(0, 0, 0) + struct.pack("<2d", 0, 2))

    # A camera profile with two calibrations, a map for each, a look table and a tone curve.
    srat = lambda *values: struct.pack("<%di" % (2 * len(values)), *[x for v in values for x in (round(v * 10000), 10000)])
    floats = lambda *values: struct.pack("<%df" % len(values), *values)
    hues, saturations, values = 3, 2, 1
    deltas = floats(*[0, 1, 1] * (hues * saturations * values))
    add("camera_profile", profile_file([
        (50708, 2, 5, b"Cam \0"), (50936, 2, 5, b"Mine\0"),
        (50721, 10, 9, srat(0.8, -0.2, -0.1, -0.4, 1.2, 0.2, -0.1, 0.2, 0.6)),
        (50722, 10, 9, srat(0.7, -0.1, -0.1, -0.5, 1.3, 0.2, -0.1, 0.3, 0.7)),
        (50778, 3, 1, struct.pack("<H", 17)), (50779, 3, 1, struct.pack("<H", 21)),
        (50964, 10, 9, srat(0.7, 0.2, 0.1, 0.3, 0.8, -0.1, 0, -0.1, 1)),
        (50965, 10, 9, srat(0.7, 0.2, 0.1, 0.3, 0.8, -0.1, 0, -0.1, 1)),
        (50937, 4, 3, le(hues, saturations, values)), (50938, 11, 3 * hues * saturations * values, deltas),
        (50939, 11, 3 * hues * saturations * values, deltas),
        (50981, 4, 3, le(hues, saturations, values)), (50982, 11, 3 * hues * saturations * values, deltas),
        (50940, 11, 6, floats(0, 0, 0.5, 0.6, 1, 1)), (51107, 4, 1, le(1)), (51110, 4, 1, le(1)),
    ]))

    # A sidecar that moves much of what a render does: crop, spots, red eyes, blur, detail and effects.
    def seq(name, lines):
        items = "".join("<rdf:li>%s</rdf:li>" % line for line in lines)
        return "<zvs:%s><rdf:Seq>%s</rdf:Seq></zvs:%s>" % (name, items, name)

    fields = dict(ProcessVersion="10.0", HasSettings="True", HasCrop="True", CropTop="0.1", CropLeft="0.05",
                  CropBottom="0.9", CropRight="0.8", CropAngle="-3.5", Exposure2012="+0.50", Contrast2012="+20",
                  Highlights2012="-40", Shadows2012="+40", Vibrance="+25", Sharpness="40", LuminanceSmoothing="30",
                  ColorNoiseReduction="25", Dehaze="+30", Texture="+20", Clarity2012="+15", GrainAmount="20",
                  PostCropVignetteAmount="-30", LensProfileEnable="1", RetouchAreasMethod="gaussian")
    settings = "".join("<zvs:%s>%s</zvs:%s>" % (k, v, k) for k, v in fields.items())
    settings += seq("RetouchInfo", [
        "centerX = 0.300000, centerY = 0.400000, radius = 0.100000, sourceState = sourceSetExplicitly, "
        "sourceX = 0.600000, sourceY = 0.500000, spotType = heal, opacity = 1.0000",
        "centerX = 0.7, centerY = 0.2, radius = 0.05, sourceState = sourceInvalid, sourceX = 0, sourceY = 0, "
        "spotType = clone"])
    settings += seq("RedEyeInfo", [
        "x = 0.500000, y = 0.500000, width = 0.100000, height = 0.080000, alpha = 0.000000, density = 0.100000, "
        "strength = 0.200000, redBias = 0.300000, pupilSize = 0.500000, pupilDarkenAmount = 0.750000"])
    settings += "<zvs:FullBlur>blur_radius = 0.050000, active = True</zvs:FullBlur>"
    add("render", ('<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
                   '<rdf:Description rdf:about="" xmlns:zvs="http://ns.kiravo.example/tessive-settings/1.0/">'
                   + settings + "</rdf:Description></rdf:RDF></x:xmpmeta>").encode())

    # A folder's index: its version, then paths with their times and keys.
    def text(value):
        return le(len(value)) + value + b"\0"

    entry = text(b"Token/Look.xmp") + struct.pack("<q", 1700000000) + le(1) + text(b"name") + text(b"Look")
    add("folder_index", le(3, 2) + entry + text(b"Token\\Sub\\Other.xmp") + struct.pack("<q", 0) + le(0))

    # The application's waiting tasks: the first byte chooses a queue or a pending state.
    generic = b"http://schemas.datacontract.org/2004/07/System.Collections.Generic"
    component = b"http://schemas.datacontract.org/2004/07/FbComponent"
    arrays = b"http://schemas.microsoft.com/2003/10/Serialization/Arrays"
    instance = b'xmlns:i="http://www.w3.org/2001/XMLSchema-instance"'
    task = (b"<d2p1:TaskObject><d2p1:doNotShowNotification>false</d2p1:doNotShowNotification>"
            b'<d2p1:mDictionary xmlns:d4p1="' + arrays + b'"><d4p1:KeyValueOfstringstring><d4p1:Key>SHARE_ID</d4p1:Key>'
            b"<d4p1:Value>1_</d4p1:Value></d4p1:KeyValueOfstringstring></d2p1:mDictionary>"
            b"<d2p1:mShareDestination>SOURCE_Facebook</d2p1:mShareDestination><d2p1:mTaskId>1_</d2p1:mTaskId>"
            b"<d2p1:skipThisAsTheUserHasLoggedOut>false</d2p1:skipThisAsTheUserHasLoggedOut></d2p1:TaskObject>")
    add("task_queue", b"\0<QueueOfTaskObject_SwF4CFjK xmlns=\"" + generic + b'" ' + instance + b'><_array xmlns:d2p1="'
        + component + b'">' + task + b'<d2p1:TaskObject i:nil="true"/></_array><_head>0</_head><_size>1</_size>'
        b"<_tail>1</_tail><_version>3</_version></QueueOfTaskObject_SwF4CFjK>")
    add("task_queue", b"\1<PendingTaskStateObject xmlns=\"" + component + b'" ' + instance + b'><mDictionary xmlns:d2p1="'
        + arrays + b'"><d2p1:KeyValueOfstringanyType><d2p1:Key>count</d2p1:Key><d2p1:Value '
        b'xmlns:d4p1="http://www.w3.org/2001/XMLSchema" i:type="d4p1:int">3</d2p1:Value>'
        b'</d2p1:KeyValueOfstringanyType></mDictionary><mProperties xmlns:d2p1="' + arrays + b'">'
        b"<d2p1:KeyValueOfstringstring><d2p1:Key>SHARE_ID</d2p1:Key><d2p1:Value>1_</d2p1:Value>"
        b"</d2p1:KeyValueOfstringstring></mProperties><mTaskId>1_</mTaskId></PendingTaskStateObject>")


def main(pictures, out, looks=None):
    made_up()
    # The built-in looks, from a build's share/kiravo/Settings, are packets of settings too.
    for path in sorted(pathlib.Path(looks).glob("*.xmp")) if looks else []:
        for subject in ("xmp", "settings_xmp", "render"):
            add(subject, path.read_bytes())
    for path in sorted(pathlib.Path(pictures).rglob("*")):
        if not path.is_file() or path.suffix in (".tsv", ".txt", ".md"):
            continue
        data = path.read_bytes()
        add("read_negative", data)
        if data.startswith(b"\xff\xd8"):
            add("jpeg", data)
            from_jpeg(data)
        elif data.startswith(b"\x89PNG"):
            add("png", data)
            from_png(data)
        elif data[6:14] == b"HEAPCCDR":
            from_crw(data)
        elif data[:2] in (b"II", b"MM"):
            add("tiff_directory", data)
            add("tiff_image", data)
            from_tiff(data)
        elif data[36:40] == b"acsp":
            add("icc_profile", data)
        elif path.suffix == ".xmp":
            add("xmp", data)
            add("settings_xmp", data)
    for subject, inputs in seeds.items():
        folder = pathlib.Path(out) / subject
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in inputs.items():
            (folder / name).write_bytes(data)
        print(f"{subject}: {len(inputs)}")


if __name__ == "__main__":
    main(*sys.argv[1:])
