#!/bin/bash
# package_test.sh BUILD_DIR SCREEN_GRAB WITH_OPENBOX KEEP_DIR
#
# Makes the Debian packages from the build as it stands (cpack, into a
# temporary folder), checks them with lintian, unpacks them into a temporary
# root with dpkg-deb -x (nothing is installed on this machine) and tries what
# was unpacked as a user meets it: kivra-batch with no display writes the
# study the build's kivra-batch writes; the manual pages format without a
# warning and name every option; the desktop entry validates; the bash
# completion completes `--set gen`; a saved run, also renamed without its
# extension, is Kivra's file type; and `kivra FILE` opens that saved run in
# the windows on a virtual display with openbox (and a study file in the
# study dialog). The screenshot of that is
# left in KEEP_DIR/package_kivra_file.png to be looked at.
#
# Exit 0 when every check holds, 1 when one does not, 77 (skipped) when a tool
# the test needs is missing (`make deps` installs them all).
set -u
BUILD=$(cd "$1" && pwd)
SCREEN_GRAB=$2
WITH_OPENBOX=$3
KEEP=$4

for tool in cpack lintian dpkg-deb dpkg-shlibdeps desktop-file-validate man update-mime-database gio mimetype \
            xdotool xprop readelf; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed (make deps installs it)"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
ok() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {  # check WHAT COMMAND...: the command must succeed
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}

# --- the packages ------------------------------------------------------------
if ! (cd "$BUILD" && cpack -B "$work/packages" > "$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  fail "cpack made the packages"
  exit 1
fi
desktop_deb=$(ls "$work"/packages/kivra_*.deb)
batch_deb=$(ls "$work"/packages/kivra-batch_*.deb)
ok "cpack made $(basename "$desktop_deb") and $(basename "$batch_deb")"

# No error and no warning: the warnings kept on purpose are overridden in the
# packages themselves, each with its reason (README, "Installing").
if lintian --fail-on error,warning "$desktop_deb" "$batch_deb" > "$work/lintian.txt" 2>&1; then
  ok "lintian finds no error and no warning"
else
  fail "lintian:"
fi
grep -v 'running with root privileges' "$work/lintian.txt"

# kivra-batch alone: no desktop, no multimedia, no window system.
batch_depends=$(dpkg-deb -f "$batch_deb" Depends)
echo "kivra-batch depends on: $batch_depends"
for unwanted in libqt6multimedia6 openbox xvfb kivra, 'kivra ' pulseaudio; do
  case "$batch_depends, " in
    *"$unwanted"*) fail "kivra-batch's package depends on $unwanted" ;;
  esac
done

root=$work/root
mkdir -p "$root"
dpkg-deb -x "$desktop_deb" "$root" && dpkg-deb -x "$batch_deb" "$root"
batch=$root/usr/bin/kivra-batch
kivra=$root/usr/bin/kivra
check "the packages hold /usr/bin/kivra and /usr/bin/kivra-batch" test -x "$batch" -a -x "$kivra"

needed=$(readelf -d "$batch" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')
echo "kivra-batch links: $needed"
loaded=$(ldd "$batch")
for unwanted in libQt6Multimedia libpulse libQt6XcbQpa libX11 libxcb; do
  if [[ " $needed" == *" $unwanted"* ]]; then fail "kivra-batch links $unwanted itself"; fi
done
for unwanted in libQt6Multimedia libpulse libQt6XcbQpa; do
  if grep -q "$unwanted" <<< "$loaded"; then fail "kivra-batch loads $unwanted"; fi
done
if grep -q "not found" <<< "$loaded"; then fail "a library of kivra-batch is missing: $loaded"; fi

zcat "$root/usr/share/doc/kivra/changelog.gz" > "$work/changelog"
check "the changelog's latest entry is the packages' version" \
  test "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$(dpkg-deb -f "$desktop_deb" Version)"
check "the unpacked programs are the build's (--version)" \
  cmp <("$batch" --version) <("$BUILD/app/batch/kivra-batch" --version)

# --- kivra-batch with no display --------------------------------------------
# The same small study by the unpacked program and by the build's, each in a
# folder of its own with the same relative names, with no display at all.
study() {  # study FOLDER PROGRAM
  mkdir -p "$1"
  printf '[general]\nw_width=10\nw_height=10\nini_n_agents=20\nsave_details=1\n' > "$1/study.ini"
  (cd "$1" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$2" --settings study.ini \
     --sweep pd.DC=4,8 --replicates 2 --seed 100 --cycles 40 --out study --chart --report > run.log 2>&1)
}
if study "$work/unpacked" "$batch"; then
  ok "the unpacked kivra-batch wrote a study with --report and --chart and no display"
else
  fail "the unpacked kivra-batch with no display:"
  cat "$work/unpacked/run.log"
fi
check "the study holds its report and each run's chart" \
  test -s "$work/unpacked/study/report.html" -a -s "$work/unpacked/study/run_0000/history.png"
study "$work/built" "$BUILD/app/batch/kivra-batch" || { fail "the build's kivra-batch:"; cat "$work/built/run.log"; }
# The study's database is derived from the rest of the folder (and SQLite's pages need not match byte for byte).
check "the unpacked program's study folder is the build's, byte for byte" \
  diff -r -x study.sqlite "$work/unpacked/study" "$work/built/study"

# --- manual pages ------------------------------------------------------------
for page in kivra kivra-batch; do
  file=$root/usr/share/man/man1/$page.1.gz
  if MANWIDTH=80 man --warnings -l "$file" > "$work/$page.txt" 2> "$work/$page.warnings" &&
     [ ! -s "$work/$page.warnings" ]; then
    ok "man -l $page.1 formats without a warning"
  else
    fail "man -l $page.1:"
    cat "$work/$page.warnings"
  fi
  # Every option the program lists is in its manual.
  for option in $("$root/usr/bin/$page" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
    grep -qF -- "$option" "$work/$page.txt" || fail "the manual of $page does not give $option"
  done
done

# --- desktop entry -------------------------------------------------------------
check "desktop-file-validate accepts kivra.desktop" \
  desktop-file-validate "$root/usr/share/applications/kivra.desktop"

# --- bash completion -----------------------------------------------------------
completion=$root/usr/share/bash-completion/completions/kivra-batch
check "bash -n reads the completion" bash -n "$completion"
completed() {  # completed WORDS...: what the completion offers for the last word
  PATH="$root/usr/bin:$PATH" bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _kivra_batch; printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$@"
}
expected=$("$batch" --list-keys | grep '^general\.' | sed 's/$/=/')
check "completing '--set gen' lists every general key" \
  test "$(completed kivra-batch --set gen)" = "$expected" -a -n "$expected"
check "completing '--sweep ca.meta' gives ca.metanorms=" \
  test "$(completed kivra-batch --sweep ca.meta)" = "ca.metanorms="
check "completing '--che' gives --checkpoint-every" \
  test "$(completed kivra-batch --che)" = "--checkpoint-every"
check "completing '--until-ci C_in' gives C_in_CA=, an outcome the program takes" \
  test "$(completed kivra-batch --until-ci C_in)" = "C_in_CA="

# --- a saved run and its file type ------------------------------------------------
# A run stopped by SIGTERM leaves its checkpoint beside its tables. The
# Prisoner's Dilemma alone, so that the desktop's windows, which start with
# both games, show by their titles that they hold the loaded run.
run=$work/saved
mkdir -p "$run"
printf '[general]\npd_only=1\nsave_details=1\n' > "$run/run.ini"
(cd "$run" && env -u DISPLAY "$batch" --settings run.ini --seed 5 --cycles 200000 --checkpoint-every 20 \
   --out . > run.log 2>&1) &
batch_pid=$!
for _ in $(seq 300); do [ -s "$run/kivra.checkpoint" ] && break; sleep 0.1; done
kill -TERM "$batch_pid" 2> /dev/null
wait "$batch_pid"
status=$?
check "a run stopped by SIGTERM leaves its checkpoint (exit $status)" test "$status" = 143 -a -s "$run/kivra.checkpoint"
cp "$run/kivra.checkpoint" "$work/saved_run"
printf 'KivraCheckpoint other\n' > "$work/not_a_saved_run"
printf '[study]\nreplicates = 2\n[settings]\ngeneral.w_width = 10\n' > "$work/sweep.kivrastudy"

update-mime-database "$root/usr/share/mime"
export XDG_DATA_DIRS="$root/usr/share:/usr/share"
for case in "kivra.checkpoint:$run/kivra.checkpoint:application/x-kivra-checkpoint" \
            "a saved run renamed without its extension:$work/saved_run:application/x-kivra-checkpoint" \
            "a study file:$work/sweep.kivrastudy:application/x-kivra-study"; do
  IFS=: read -r what file type <<< "$case"
  by_gio=$(GIO_USE_VFS=local gio info -a standard::content-type "$file" | sed -n 's/.*content-type: //p')
  by_mimetype=$(mimetype -b "$file")
  check "$what is $type (gio: $by_gio, mimetype: $by_mimetype)" test "$by_gio" = "$type" -a "$by_mimetype" = "$type"
done
other=$(GIO_USE_VFS=local gio info -a standard::content-type "$work/not_a_saved_run" | sed -n 's/.*content-type: //p')
check "a file that only begins like a saved run is not one ($other)" test "$other" != application/x-kivra-checkpoint

# --- kivra FILE on a desktop --------------------------------------------------------
# Started from another folder, as a file manager starts it; the settings say
# it has been started before, wherever the program looks for them.
mkdir -p "$work/config/kivra" "$work/elsewhere"
for settings in "$work/config/kivra/kivraopt.ini" "$root/usr/bin/kivraopt.ini"; do
  printf '[Init]\nfirst_time=0\n' > "$settings"
done
cat > "$work/open_files.sh" << 'EOF'
#!/bin/bash
# On the virtual display: kivra SAVED_RUN and what the screen shows, then
# kivra STUDY_FILE, which opens in the study dialog.
set -u
kivra=$1 saved_run=$2 study=$3 shot=$4 grab=$5
cd "$(dirname "$shot")/elsewhere" || exit 1
wait_for_main_window() {  # its own title (WM_NAME) names the game of the run it holds
  local found=
  for _ in $(seq 300); do
    found=$(xdotool search --name "$1" 2> /dev/null | head -n1)
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}

"$kivra" "$saved_run" > kivra.log 2>&1 &
pid=$!
main=$(wait_for_main_window "^Evolutionary PD — Prisoner's Dilemma Game\$")
sleep 1  # the windows draw the loaded run
"$grab" "$shot"
echo "windows: |$(xdotool search --name . getwindowname %@ 2> /dev/null | sort | tr '\n' '|')"
[ -n "$main" ] && echo "saved run: shown" && echo "icon: $(xprop -id "$main" _NET_WM_ICON | head -c 60)"
kill "$pid" 2> /dev/null
wait "$pid" 2> /dev/null

"$kivra" "$study" >> kivra.log 2>&1 &
pid=$!
main=$(wait_for_main_window '^Kivra — ')
sleep 2  # the study dialog
[ -n "$main" ] && kill -0 "$pid" 2> /dev/null && echo "study file: the program goes on"
echo "windows: |$(xdotool search --name . getwindowname %@ 2> /dev/null | sort | tr '\n' '|')"
kill "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
cat kivra.log
EOF
chmod +x "$work/open_files.sh"
shot=$work/package_kivra_file.png
XDG_CONFIG_HOME="$work/config" "$WITH_OPENBOX" "$work/open_files.sh" "$kivra" "$run/kivra.checkpoint" \
  "$work/sweep.kivrastudy" "$shot" "$SCREEN_GRAB" > "$work/desktop.log" 2>&1
cat "$work/desktop.log"
check "kivra FILE opens the saved run: the main window's title names its game" \
  grep -q '^saved run: shown' "$work/desktop.log"
check "the World shows beside it" grep -q "|The World|" "$work/desktop.log"
# The windows take the icon of the unpacked icon theme (XDG_DATA_DIRS).
check "the windows show the program's icon" grep -q '^icon: _NET_WM_ICON.*Icon (' "$work/desktop.log"
check "kivra STUDY_FILE does not end" grep -q '^study file: the program goes on' "$work/desktop.log"
check "kivra STUDY_FILE opens the study in the study dialog" grep -q "|Study|" "$work/desktop.log"
cp "$shot" "$KEEP/package_kivra_file.png" 2> /dev/null && echo "screenshot: $KEEP/package_kivra_file.png"

echo "$failures failed"
[ "$failures" = 0 ]
