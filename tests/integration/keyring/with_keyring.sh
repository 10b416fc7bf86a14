#!/bin/sh
# Runs the given command with a fresh gnome-keyring-daemon on the current session bus, its
# default collection created and unlocked with a throwaway password, and every file it writes
# kept in a scratch folder instead of the user's home.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
eval "$(printf pw | gnome-keyring-daemon --unlock --components=secrets | sed 's/^/export /')"
"$@"
