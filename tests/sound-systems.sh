#!/bin/bash
# The hit sound through the real sound systems: a private PulseAudio server,
# found as the program finds one (no TAZURO_AUDIO_DRIVER), its sink writing
# into a pipe; ALSA's default device as a file plugin (named: this machine has
# no sound card); and with neither a server nor a card, nothing: one line on
# stderr, and no sound system's library loaded. Each recorded stream must hold
# the hit sample for sample.
#
#   tests/sound-systems.sh <test_audio>
#
# Needs pulseaudio, pulseaudio-utils (parec) and python3.
set -euo pipefail
probe=$1
work=$(mktemp -d /tmp/tazuro-sound.XXXXXX)
pa_pid=
cleanup() {
  [ -n "$pa_pid" ] && kill "$pa_pid" 2>/dev/null && wait "$pa_pid" 2>/dev/null
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
unset TAZURO_AUDIO_DRIVER PULSE_SERVER
failures=0

# The hit: 3000 stereo frames at the device's format, a ramp nothing else makes.
python3 - "$work/ramp.wav" <<'PY'
import struct, sys
payload = b''.join(struct.pack('<hh', (i * 37) % 20000 - 10000, -((i * 37) % 20000 - 10000)) for i in range(3000))
fmt = struct.pack('<HHIIHH', 1, 2, 44100, 44100 * 4, 4, 16)
body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(payload)) + payload
open(sys.argv[1], 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY

holds_ramp() { # what raw
  python3 - "$1" "$2" <<'PY'
import struct, sys
what, path = sys.argv[1], sys.argv[2]
d = open(path, 'rb').read()
n = len(d) // 2
s = struct.unpack('<%dh' % n, d[:n * 2])
want = []
for i in range(3000):
    v = (i * 37) % 20000 - 10000
    want += [v, -v]
start = next((i for i, x in enumerate(s) if x != 0), None)
if start is None:
    sys.exit('%s: nothing but silence in %d samples' % (what, n))
got = list(s[start:start + len(want)])
if start % 2 or got != want:
    bad = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), len(got))
    sys.exit('%s: the hit differs from sample %d on (starts at %d, %d recorded)' % (what, bad, start, n))
if any(s[start + len(want):]):
    sys.exit('%s: sound after the hit' % what)
print('%s: the hit, sample for sample, at sample %d of %d' % (what, start, n))
PY
}

# PulseAudio, found by its socket in XDG_RUNTIME_DIR. Its sink writes what it
# plays into a pipe, read into a file (a null sink's monitor would not do: the
# server rewinds what it has rendered when a stream comes in, and the monitor
# loses that part).
mkdir -m 700 "$work/run" "$work/home"
mkfifo "$work/pulse.fifo"
cat "$work/pulse.fifo" >"$work/pulse.raw" &
reader=$!
(
  export XDG_RUNTIME_DIR=$work/run HOME=$work/home
  exec pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L "module-pipe-sink file=$work/pulse.fifo format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes" \
    -L module-native-protocol-unix >"$work/pulse.log" 2>&1
) &
pa_pid=$!
for _ in $(seq 1 100); do
  XDG_RUNTIME_DIR=$work/run HOME=$work/home pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
if ! XDG_RUNTIME_DIR=$work/run HOME=$work/home pactl info >/dev/null 2>&1; then
  echo "FAIL: the private PulseAudio server did not start:"; cat "$work/pulse.log"; exit 1
fi
if ! XDG_RUNTIME_DIR=$work/run HOME=$work/home "$probe" --record "$work/ramp.wav" >"$work/pulse.out" 2>"$work/pulse.err"; then
  echo "FAIL: pulse: the child failed"; cat "$work/pulse.err"; failures=$((failures + 1))
fi
sleep 0.3
kill "$pa_pid" 2>/dev/null; wait "$pa_pid" 2>/dev/null || true
pa_pid=
wait "$reader" 2>/dev/null || true
if [ -s "$work/pulse.err" ]; then
  echo "FAIL: pulse: the program wrote to stderr:"; cat "$work/pulse.err"; failures=$((failures + 1))
fi
holds_ramp pulse "$work/pulse.raw" || failures=$((failures + 1))

# ALSA: no server, the default device a file (unpaced: a short tail is enough).
mkdir -p "$work/alsa-home"
cat >"$work/alsa-home/.asoundrc" <<ALSA
pcm.!default {
  type file
  slave.pcm "null"
  file "$work/alsa.raw"
  format "raw"
}
ALSA
if ! TAZURO_AUDIO_DRIVER=alsa XDG_RUNTIME_DIR=$work/alsa-home HOME=$work/alsa-home "$probe" --record "$work/ramp.wav" 5 \
  >"$work/alsa.out" 2>"$work/alsa.err"; then
  echo "FAIL: alsa: the child failed"; cat "$work/alsa.err"; failures=$((failures + 1))
fi
if [ -s "$work/alsa.err" ]; then
  echo "FAIL: alsa: the program wrote to stderr:"; cat "$work/alsa.err"; failures=$((failures + 1))
fi
holds_ramp alsa "$work/alsa.raw" || failures=$((failures + 1))


# Neither: silence, said once, with no sound system's library loaded. (Where
# this machine has a card, the case does not apply.)
if ls /dev/snd/pcmC*D*p >/dev/null 2>&1; then
  echo "none: this machine has a sound card: not tried"
else
  mkdir -m 700 "$work/none"
  if ! XDG_RUNTIME_DIR=$work/none HOME=$work/none "$probe" --record "$work/ramp.wav" >"$work/none.out" 2>"$work/none.err"; then
    echo "FAIL: none: the child failed"; cat "$work/none.err"; failures=$((failures + 1))
  fi
  if [ "$(wc -l <"$work/none.err")" != 1 ] || ! grep -q '^Tazuro 在无声状态下运行：' "$work/none.err"; then
    echo "FAIL: none: stderr should be one line saying so, was:"; cat "$work/none.err"; failures=$((failures + 1))
  elif ! grep -qx 'holds none' "$work/none.out"; then
    echo "FAIL: none: $(cat "$work/none.out")"; failures=$((failures + 1))
  else
    echo "none: $(cat "$work/none.err"); $(cat "$work/none.out")"
  fi
fi

[ "$failures" = 0 ] && echo "PASS: the hit sound reaches PulseAudio and ALSA unchanged, and nothing is loaded in vain"
exit "$failures"
