#!/usr/bin/env bash
# Makes the recorder's two system sounds with sox: 1113 (recording begins) rises, 1114 (recording
# ends) falls. Short, soft, mono 16-bit at 44100 Hz.
set -euo pipefail
cd "$(dirname "$0")"
sox -n -r 44100 -c 1 -b 16 1113.wav synth 0.16 sine 880-1320 fade 0.005 0.16 0.03 vol 0.4
sox -n -r 44100 -c 1 -b 16 1114.wav synth 0.16 sine 1320-880 fade 0.005 0.16 0.03 vol 0.4
