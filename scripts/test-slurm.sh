#!/bin/sh
# Renders the demo flight through a real Slurm cluster of one node on this
# machine and compares the pictures with a single-process run.
#
# The script installs Slurm and munge when they are missing (Debian 12),
# starts munged, slurmctld and slurmd from a temporary folder (nothing under
# /etc, no systemd), submits the array job that `zoomreel-render --slurm`
# writes, waits for it and for its dependent video step, compares, and stops
# the daemons it started, also when it fails.
#
# Exit codes: 0 the cluster's pictures and video are right; 1 they are not;
# 3 Slurm or munge cannot be installed here; 4 the cluster cannot start
# here; 5 the jobs did not end in time.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
tasks=4
start_time=$(date +%s)

say() { echo "test-slurm: $*"; }

# --- packages --------------------------------------------------------------
packages="slurmctld slurmd slurm-client munge"
missing=""
for pkg in $packages; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    as_root=""
  elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
  else
    say "cannot install$missing without root; Slurm cannot be tested here"
    exit 3
  fi
  say "installing$missing"
  export DEBIAN_FRONTEND=noninteractive
  if ! { $as_root apt-get install -y --no-install-recommends $missing >/dev/null 2>&1 ||
         { $as_root apt-get update >/dev/null 2>&1 &&
           $as_root apt-get install -y --no-install-recommends $missing >/dev/null 2>&1; }; }; then
    say "apt-get could not install$missing; Slurm cannot be tested here"
    exit 3
  fi
fi
if [ "$(id -u)" -ne 0 ]; then
  say "the one-node cluster runs its daemons as root; run this script as root"
  exit 4
fi

# --- the program -------------------------------------------------------------
if [ ! -x build/gcc/zoomreel-render ]; then
  say "building zoomreel-render"
  cmake -S . -B build/gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ >/dev/null
  cmake --build build/gcc -j "$(nproc)" --target zoomreel-render >/dev/null
fi
program="$root/build/gcc/zoomreel-render"
flight="$root/e2e/expected/ANIMATIO.PAR"

# --- the cluster -------------------------------------------------------------
tmp=$(mktemp -d)
chmod 711 "$tmp"
mkdir -p "$tmp/munge" "$tmp/state" "$tmp/spool" "$tmp/log" "$tmp/jobs"
chmod 711 "$tmp/munge"

stop_daemons() {
  pids=""
  for f in "$tmp/slurmd.pid" "$tmp/slurmctld.pid" "$tmp/munge/munged.pid"; do
    if [ -s "$f" ]; then
      pid=$(cat "$f")
      kill -TERM "$pid" 2>/dev/null && pids="$pids $pid"
    fi
  done
  for pid in $pids; do
    n=0
    while kill -0 "$pid" 2>/dev/null && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
    kill -KILL "$pid" 2>/dev/null || true
  done
}
finish() {
  code=$?
  stop_daemons
  if [ "$code" -ne 0 ] && [ -d "$tmp/log" ]; then
    for log in "$tmp"/log/*.log "$tmp"/munge/munged.log; do
      [ -s "$log" ] && { echo "--- last lines of $log"; tail -n 15 "$log"; }
    done
  fi
  rm -rf "$tmp"
  exit "$code"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Ports of our own, so that two runs at once (or a real Slurm) do not meet.
port_in_use() {
  hex=$(printf '%04X' "$1")
  grep -q ":$hex " /proc/net/tcp /proc/net/tcp6 2>/dev/null
}
ctld_port=$(( 20000 + ($$ * 7) % 20000 ))
while port_in_use "$ctld_port" || port_in_use $((ctld_port + 1)); do
  ctld_port=$(( ctld_port + 2 ))
done
slurmd_port=$((ctld_port + 1))

cpus=$(nproc)
memory=$(slurmd -C 2>/dev/null | sed -n 's/.*RealMemory=\([0-9]*\).*/\1/p')
[ -n "$memory" ] || memory=1000
cat >"$tmp/slurm.conf" <<EOF
ClusterName=onenode
SlurmctldHost=localhost
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge/munge.socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/log/slurmctld.log
SlurmdLogFile=$tmp/log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SchedulerType=sched/backfill
SchedulerParameters=batch_sched_delay=0,sched_min_interval=0
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
DefMemPerCPU=100
ReturnToService=2
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus Sockets=1 CoresPerSocket=$cpus ThreadsPerCore=1 RealMemory=$memory State=UNKNOWN
PartitionName=debug Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$tmp/slurm.conf"

dd if=/dev/urandom of="$tmp/munge/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$tmp/munge/munge.key"
if ! munged --socket="$tmp/munge/munge.socket" --pid-file="$tmp/munge/munged.pid" \
     --key-file="$tmp/munge/munge.key" --log-file="$tmp/munge/munged.log" \
     --seed-file="$tmp/munge/munged.seed"; then
  say "munged does not start here"
  exit 4
fi
if ! slurmctld -f "$tmp/slurm.conf" || ! slurmd -f "$tmp/slurm.conf" -N localhost; then
  say "slurmctld or slurmd does not start here"
  exit 4
fi
n=0
until [ "$(sinfo -h -N -o %T 2>/dev/null)" = idle ]; do
  n=$((n + 1))
  if [ $n -gt 300 ]; then
    say "the node did not become idle within 30 s (it is: $(sinfo -h -N -o %T 2>&1))"
    exit 4
  fi
  sleep 0.1
done
say "one-node cluster up with $cpus CPUs after $(( $(date +%s) - start_time )) s"

# --- the render --------------------------------------------------------------
# A % in the folder's name must reach sbatch's --output= as %%, or the
# dependent step's log goes elsewhere (%x is the job's name).
out="$tmp/frames by slurm 100%x"
video="$tmp/flight by slurm.mp4"
"$program" "$flight" -o "$out" --slurm "$tasks" --video "$video"
array=$(sbatch --parsable --chdir="$tmp/jobs" "$out/render.sbatch")
say "submitted array job $array of $tasks tasks"

"$program" "$flight" -o "$tmp/frames by one" --quiet >/dev/null

# The array and the video step that task 0 queues: wait until neither is
# in the queue any more.
n=0
while :; do
  queued=$(squeue -h -o %i 2>/dev/null | wc -l)
  [ "$queued" -eq 0 ] && [ -e "$video" ] && break
  if [ "$queued" -eq 0 ] && [ $n -gt 50 ]; then break; fi
  n=$((n + 1))
  if [ $n -gt 900 ]; then
    say "the jobs did not end within 90 s:"
    squeue 2>&1 || true
    exit 5
  fi
  sleep 0.1
done

failed=0
for f in "$tmp/frames by one"/*.png; do
  name=$(basename "$f")
  if ! cmp -s "$f" "$out/$name"; then
    say "picture $name differs from the single-process run (or is missing)"
    failed=1
  fi
done
count=$(ls "$out" | grep -c '\.png$' || true)
if [ "$count" -ne 194 ]; then
  say "the cluster left $count pictures, not 194"
  failed=1
fi
if [ ! -e "$video" ]; then
  say "the dependent step made no video; its log:"
  cat "$out"/slurm-finish-*.out 2>/dev/null || true
  failed=1
elif ! ls "$out"/slurm-finish-*.out >/dev/null 2>&1; then
  say "the dependent step left no log in the picture folder"
  failed=1
else
  frames=$(ffprobe -v error -select_streams v:0 -count_frames \
             -show_entries stream=nb_read_frames -of csv=p=0 "$video")
  if [ "$frames" != 194 ]; then
    say "the video has $frames frames, not 194"
    failed=1
  fi
fi
for log in "$tmp"/jobs/slurm-*.out; do
  if grep -q "zoomreel-render:" "$log"; then
    say "a task reported a problem:"
    cat "$log"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  exit 1
fi
say "194 pictures from $tasks Slurm tasks equal the single-process run, and the dependent step made a 194-frame video ($(( $(date +%s) - start_time )) s in all)"
