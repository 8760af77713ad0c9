# Prints a Standard MIDI File as an independent reader (mido) sees it, for the recorder's tests:
# a header line, then one line per event: absolute tick, then the event's bytes in hex.
import sys

import mido

f = mido.MidiFile(sys.argv[1])
print("type", f.type, "division", f.ticks_per_beat, "tracks", len(f.tracks))
tick = 0
for msg in f.tracks[0]:
    tick += msg.time
    if msg.is_meta:
        if msg.type == "set_tempo":
            print(tick, "tempo", msg.tempo)
        elif msg.type == "end_of_track":
            print(tick, "end")
    else:
        print(tick, " ".join("%02x" % b for b in msg.bytes()))
