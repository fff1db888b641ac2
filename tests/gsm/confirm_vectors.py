#!/usr/bin/python3
"""Decodes every PDU vector of PduTest.cpp with an independent decoder
(python3-gammu, Debian package of that name) and prints what it reads, so the
vectors can be confirmed by eye. Not part of the test run:

    apt-get install python3-gammu && tests/gsm/confirm_vectors.py
"""
import binascii
import pathlib
import re

import gammu

source = (pathlib.Path(__file__).parent / "PduTest.cpp").read_text()
# A vector is one or more adjacent string literals of hex digits.
literal = r'"[0-9A-F]+"'
for match in re.finditer(rf'{literal}(?:\s*{literal})*', source):
    hexdigits = "".join(re.findall(r'"([0-9A-F]+)"', match.group(0)))
    if len(hexdigits) < 24 or not hexdigits.startswith(("00", "07")):
        continue
    sms = gammu.DecodePDU(binascii.unhexlify(hexdigits))
    udh = sms["UDH"]
    print(f"{hexdigits[:40]}...")
    print(f"    to {sms['Number']!r} via {sms['SMSC']['Number']!r}, {sms['Coding']}, class {sms['Class']}, "
          f"validity {sms['SMSC']['Validity']}, {sms['Length']} units")
    print(f"    header {udh['Type']} {binascii.hexlify(udh['Text']).decode()} "
          f"(part {udh['PartNumber']} of {udh['AllParts']}, reference {udh['ID8bit']})")
    # With extension characters the decoder counts septets, so its text carries
    # stray bytes after the real end; the part before them is what matters.
    print(f"    text {sms['Text']!r}")
