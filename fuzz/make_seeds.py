#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: frames of the link tests, a
few patch-data sections packed into 7-bit bytes, and patch files with the
encodings and line ends that went wrong before (the real patch files beside the
project are handed to the patch-file target where they are)."""
import os
import sys

out = sys.argv[1]


def write(target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def frame(command, patch_id, payload):
    body = [0xF0, 0x33, command, 0x06, patch_id] + payload
    return body + [sum(body) & 0x7F, 0xF7]


class Bits:
    def __init__(self):
        self.bits = []

    def add(self, width, value):
        self.bits += [(value >> b) & 1 for b in range(width - 1, -1, -1)]
        return self

    def name(self, text):
        for c in text:
            self.add(8, ord(c))
        return self.add(8, 0)

    def seven(self):
        bits = self.bits + [0] * (-len(self.bits) % 7)
        return [int("".join(map(str, bits[i:i + 7])), 2) for i in range(0, len(bits), 7)]


frames = {
    "knob": frame(0x51, 7, [0x40, 1, 3, 2, 100]),
    "morph": frame(0x51, 7, [0x43, 1, 3, 2, 20, 1]),
    "leds": frame(0x50, 1, [0x39, 5, 0x39, 0, 0, 0, 0, 0, 0]),
    "meters": frame(0x50, 1, [0x3A, 2] + list(range(1, 11))),
    "knobassign": frame(0x52, 3, [0x26, 9, 0x25, 4, 2, 6]),
    "title": frame(0x50, 1, [0x27] + [ord(c) for c in "Pad"] + [0]),
    "delete": frame(0x58, 0x41, [0x15, 2, 40, 0, 5, 2, 13]),
    "newpatch": frame(0x50, 0, [0x38, 2, 9]),
    "identify": [0xF0, 0x33, 0x00, 0x06, 0x00, 0x03, 0x1E, 0x00, 0x01, 0x05, 0x01, 0xF7],
    "request": [0xF0, 0x33, 0x5C, 0x06, 0x00, 0x70, 0x75, 0xF7],
    "header": frame(0x71, 12, Bits().add(7, 16).add(1, 0).add(80, 0x123456789).seven()),
    "list": frame(0x58, 0x41, [0x13, 10, 2, 0, 0, 3, 1, 5, 65, 98, 0, 0x44, 101, 0, 5]),
}

sections = {
    "modules": Bits().add(8, 74).add(1, 1).add(7, 2).add(28, 0x1234567).add(28, 0x2345678),
    "cables": Bits().add(8, 82).add(1, 0).add(15, 2).add(30, 0x12345678).add(30, 0x2345678),
    "names": Bits().add(8, 90).add(1, 1).add(7, 2).add(8, 1).name("Osc").add(8, 2).name("ABCDEFGHIJKLMNOP"),
    "parameters": Bits().add(8, 77).add(1, 1).add(7, 2).add(7, 1).add(7, 7).add(64, 0x5555).add(7, 2).add(7, 3).add(64, 0),
    "custom": Bits().add(8, 91).add(1, 1).add(7, 1).add(7, 3).add(8, 2).add(16, 0x1234),
    "controllers": Bits().add(8, 96).add(7, 1).add(23, 0x123456),
    "knobs": Bits().add(8, 98).add(1, 1).add(16, 0x4321).add(22, 0),
    "morphmap": Bits().add(8, 101).add(36, 0x12345).add(5, 1).add(25, 0x1234567),
    "notes": Bits().add(8, 105).add(21, 0x12345).add(5, 1).add(21, 0x54321),
    "settings": Bits().add(8, 3).add(48, 0x123456).name("Nord").add(64, 0x1B021B031B).add(72, 0),
    "headername": Bits().add(8, 33).add(88, 0x1234).name("Pad"),
}

for name, data in frames.items():
    write("FrameParserFuzzer", name, data)

for name, bits in sections.items():
    payload = bits.seven()
    write("SectionDecoderFuzzer", name, payload)
    write("FrameParserFuzzer", "section-" + name, frame(0x78, 5, payload))

write("PatchListFuzzer", "page", [10, 2, 0, 0, 3, 1, 5, 65, 98, 0, 0x44, 101, 0, 1, 7, 0, 2, 65, 0, 5])
write("PatchListFuzzer", "empty", [10, 2, 0, 0, 4])

header = (b"[Header]\r\nVersion=Nord Modular patch 3.0\r\n"
          b"0 127 0 127 12 0 0 1 600 3 1 1 1 1 1 1 1 1 1 1 1 1 1 \r\n[/Header]\r\n")
modules = b"[ModuleDump]\r\n1\r\n2 7 0 0\r\n[/ModuleDump]\r\n"


def names(name):
    return modules + b"[NameDump]\r\n1\r\n2 " + name + b"\r\n[/NameDump]\r\n"


patch_files = {
    "nul-before-broken-utf8": b"[Header]\x00\xe0",
    "overlong-name": header + names(b"Mi\xc0\x99Xyz"),
    "latin1-name": header + names(b"Caf\xe9") + b"[Notes]\r\nna\xefve\r\n[/Notes]\r\n",
    "utf8-notes": header + b"[Notes]\n\xe2\x82\xac \xf0\x9f\x8e\xb9\n[/Notes]\n",
    "notes-unclosed-cr": header.replace(b"\r\n", b"\r") + b"[Notes]\rone\r[/Notes] \rtwo",
}

for name, data in patch_files.items():
    write("PatchFileFuzzer", name, data)

# Processor states: the text alone (the target also wraps it in the framework's
# block) and the whole blocks a host hands back.
state_texts = {
    "slots-and-settings": b'<?xml version="1.0" encoding="UTF-8"?>\n<NMPatch slotAPatch="[Header]&#13;&#10;Version=3&#13;&#10;'
    b'[Notes]&#10;a &amp; b &lt;c&gt; &#x1F3B9;&#10;[/Notes]&#10;" slotAPatchName="A" slotBPatch="" slotBPatchName="">'
    b'<SYNTH_CONFIGURATION MODULAR_NAME="Nord" MODULAR_MASTERTUNE="-3" MODULAR_SELECTEDSLOT="1"/>'
    b'<MIDI_CONFIGURATION><MIDI_INPUT MidiInputIdentifier="in"/><MIDI_OUTPUT/></MIDI_CONFIGURATION></NMPatch>\n',
    "processing-instruction": b"<NMPatch><?x?>y</NMPatch>",
    "comment-and-text": b"<!-- c --><nmpatch slotCPatchName='x'><!-- d -->text<a/></nmpatch>",
    # Counts around what a state may hold, for mutations to grow past them.
    "many-siblings": b"<NMPatch>" + b"<a/>x" * 250 + b"</NMPatch>",
    "many-texts": b"<NMPatch>" + b"x<!---->" * 250 + b"</NMPatch>",
    "many-attributes": b"<NMPatch" + b"".join(b' a%d=""' % i for i in range(1000)) + b"/>",
}

for name, data in state_texts.items():
    write("StateFuzzer", name, data)
    block = (0x21324356).to_bytes(4, "little") + len(data).to_bytes(4, "little") + data + b"\x00"
    write("StateFuzzer", name + "-block", block)

# Records of kept patches: one as the program writes it, and shapes around it.
kept_records = {
    "record": b'{\n  "why": "a termination signal",\n  "kept": [\n    "/home/a/Lumivor kept patches/2026-12-17 10-00-00/Caf\\u00e9 \\ud83c\\udfb9.pch"\n  ],\n  "notKept": [],\n  "remarks": [\n    "Slot B was kept without its notes\\n\\t\\"x\\""\n  ]\n}',
    "nested": b'{"kept": [' * 64,
    "empty-lists": b'{"why": "", "kept": [], "notKept": ["Slot A holds only part of its patch"], "remarks": []}',
}
for name, data in kept_records.items():
    write("KeptRecordFuzzer", name, data)
