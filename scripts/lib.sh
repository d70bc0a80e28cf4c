# Shared helpers for the setup, run and test scripts. Sourced, not run.

# Runs a command as root: directly when we are root, through sudo otherwise (never asking for input).
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo -n "$@"
    fi
}

# Installs the Debian packages in "$@" that are not installed yet; installs nothing when all are there.
ensure_debian_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        # A here-string, not a pipe: under pipefail, grep -q leaving before the writer has finished
        # fails the pipe now and then, and the package would count as missing.
        if ! grep -q 'install ok installed' <<<"$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)"; then
            missing+=("$pkg")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    echo "Installing from Debian: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

repo_root() {
    cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd
}

# The build goes through ccache. Paths inside the checkout are hashed relative to it, so a fresh clone
# in another folder (as CI makes) reuses the objects of earlier builds on the same machine.
use_ccache() {
    export CCACHE_BASEDIR="$1" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
}

# Stage times: `stage NAME` closes the stage that ran so far and opens NAME; `stage_report` closes
# the last one and prints every stage's minutes and seconds, so a run on a slow machine shows where
# its time went.
stage_names=()
stage_seconds=()
stage_began=
stage_current=
stage() {
    local now=$SECONDS
    if [ -n "$stage_current" ]; then
        stage_names+=("$stage_current")
        stage_seconds+=($((now - stage_began)))
    fi
    stage_current=$1
    stage_began=$now
}
stage_report() {
    local title=$1 i total=0
    stage ""
    echo "== $title: time per stage"
    for i in "${!stage_names[@]}"; do
        printf '   %-34s %4d:%02d\n' "${stage_names[$i]}" $((stage_seconds[i] / 60)) $((stage_seconds[i] % 60))
        total=$((total + stage_seconds[i]))
    done
    printf '   %-34s %4d:%02d\n' "total" $((total / 60)) $((total % 60))
}
