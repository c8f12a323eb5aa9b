# Sourced by scripts/test and scripts/fuzz-exchange: notes the wall and CPU
# time of a phase as a line "name<TAB>wall-seconds<TAB>cpu-seconds<TAB>status"
# in the file $1 of note_phase (nothing when it is empty).

# CPU seconds (user + system) of this shell's finished children so far.
children_cpu() {
  local ticks
  ticks="$(getconf CLK_TCK 2>/dev/null || echo 100)"
  awk -v t="$ticks" '{ sub(/^.*\) /, ""); printf "%.1f", ($14 + $15) / t }' /proc/$$/stat 2>/dev/null || echo 0
}

phase_start=0
phase_cpu=0
# start_phase: the phase starts now.
start_phase() { phase_start="$(date +%s.%N)"; phase_cpu="$(children_cpu)"; }
# note_phase <file> <name> <exit status>: the phase started last ends now.
note_phase() {
  [ -n "$1" ] || return 0
  awk -v n="$2" -v s="$phase_start" -v e="$(date +%s.%N)" -v c0="$phase_cpu" -v c1="$(children_cpu)" -v rc="$3" \
    'BEGIN { printf "%s\t%.1f\t%.1f\t%s\n", n, e - s, c1 - c0, rc == 0 ? "ok" : "FAILED (exit " rc ")" }' >> "$1"
}
