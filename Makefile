# Kivra: two commands do everything on a fresh Debian machine.
#   make run    installs what is missing, builds, starts the program
#   make test   installs what is missing, builds, runs every test, then again
#               under AddressSanitizer and UndefinedBehaviorSanitizer, then
#               fuzzes the settings file for a minute and the checkpoint
#               reader for half a minute (make fuzz)

BUILD      ?= build
# make install PREFIX=... DESTDIR=...: the files of the packages, into any prefix.
PREFIX     ?= /usr/local
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME  ?= 60
# The checkpoint reader's share: its inputs run fast and its format is small.
FUZZ_CHECKPOINT_TIME ?= 30
# The study file reader's: a small text format.
FUZZ_STUDY_TIME ?= 20
JOBS       ?= $(shell nproc)

# Every Debian package the project needs; `make deps` installs the missing ones.
# (Qt Charts' CMake files ask for Qt OpenGL's, which qt6-charts-dev does not
# pull in; chromium and its driver open the sweep report in a test;
# libboost-dev holds Boost.Random, whose Sobol sequence the study designs use;
# git gives the build its commit; rsvg-convert draws the icons; file to man-db
# make and check the Debian packages; the study database is SQLite's, and its
# tests read it back with the sqlite3 shell and Python's sqlite3 module; the
# pictures' font is compiled in from fonts-dejavu-core, and kivra-batch
# sets the machine's font configuration aside through libfontconfig's interface.)
PACKAGES := g++ make cmake pkg-config \
            qt6-base-dev qt6-multimedia-dev \
            libsimpleini-dev libcli11-dev \
            libgtest-dev libgmock-dev libbenchmark-dev \
            xvfb xauth parallel \
            openbox x11-utils xdotool fonts-dejavu-core libfontconfig-dev xdg-utils \
            clang libclang-rt-dev \
            zlib1g-dev slurm-wlm munge locales \
            qt6-charts-dev libqt6opengl6-dev libboost-math-dev libboost-dev \
            chromium chromium-driver \
            git librsvg2-bin file dpkg-dev lintian desktop-file-utils \
            shared-mime-info libglib2.0-bin libfile-mimeinfo-perl man-db \
            libsqlite3-dev sqlite3 python3

# What only the benchmarks need, which `make bench` installs: the profilers
# of bench/cycle_profile.py (perf, valgrind's callgrind), the time and system
# calls of bench/study_bench.sh.
BENCH_PACKAGES := linux-perf valgrind strace time

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps bench-deps build test fuzz run bench screenshots install package clean

# Installs the missing packages of the list given.
install_missing = \
	missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

deps:
	@$(call install_missing,$(PACKAGES))

bench-deps:
	@$(call install_missing,$(BENCH_PACKAGES))

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKIVRA_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/ui/desktop/lsan.supp ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz

# The settings, checkpoint and study file fuzzers, built with clang
# (libFuzzer) in their own folder: every seed file once, then new inputs for
# FUZZ_TIME (FUZZ_CHECKPOINT_TIME, FUZZ_STUDY_TIME) seconds. What they find is left in
# $(FUZZ_BUILD)/artifacts/.
fuzz: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	mkdir -p $(FUZZ_BUILD)/artifacts $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/corpus-checkpoint $(FUZZ_BUILD)/corpus-study
	./$(FUZZ_BUILD)/settings_fuzzer -artifact_prefix=$(FUZZ_BUILD)/artifacts/ fuzz/corpus/settings/*
	./$(FUZZ_BUILD)/settings_fuzzer -max_total_time=$(FUZZ_TIME) -timeout=120 -print_final_stats=1 \
	  -dict=fuzz/settings.dict -artifact_prefix=$(FUZZ_BUILD)/artifacts/ $(FUZZ_BUILD)/corpus fuzz/corpus/settings
	./$(FUZZ_BUILD)/checkpoint_fuzzer -artifact_prefix=$(FUZZ_BUILD)/artifacts/ fuzz/corpus/checkpoint/*
	./$(FUZZ_BUILD)/checkpoint_fuzzer -max_total_time=$(FUZZ_CHECKPOINT_TIME) -timeout=60 -print_final_stats=1 \
	  -artifact_prefix=$(FUZZ_BUILD)/artifacts/ $(FUZZ_BUILD)/corpus-checkpoint fuzz/corpus/checkpoint
	./$(FUZZ_BUILD)/study_fuzzer -artifact_prefix=$(FUZZ_BUILD)/artifacts/ fuzz/corpus/study/*
	./$(FUZZ_BUILD)/study_fuzzer -max_total_time=$(FUZZ_STUDY_TIME) -timeout=60 -print_final_stats=1 \
	  -dict=fuzz/study.dict -artifact_prefix=$(FUZZ_BUILD)/artifacts/ $(FUZZ_BUILD)/corpus-study fuzz/corpus/study

run: build
	./$(BUILD)/app/kivra

# The programs, their manual pages, menu entry, icons, file types and bash
# completion under PREFIX (inside DESTDIR when given), as the packages hold them.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian packages kivra and kivra-batch, in $(BUILD)/packages/.
package: build
	cd $(BUILD) && cpack

# The engine's benchmarks; bench/cycle_profile.py and bench/study_bench.sh
# (README, Performance) take the build folder.
bench: build bench-deps
	./$(BUILD)/bench/kivra-bench

# The README's pictures: the program running on a virtual display with the
# openbox window manager, so that they show the windows' frames, and the
# report of the README's sweep as headless Chromium shows it.
screenshots: build
	KIVRA_SCREEN=1280x1024x24 tests/ui/desktop/with_openbox.sh ./$(BUILD)/app/kivra-screenshots docs
	QT_SCALE_FACTOR=2 KIVRA_SCREEN=1280x1024x24 tests/ui/desktop/with_openbox.sh ./$(BUILD)/app/kivra-screenshots docs
	rm -rf $(BUILD)/study && : > $(BUILD)/default.ini
	cd $(BUILD) && ./app/batch/kivra-batch --settings default.ini --sweep pd.DC=4,8,12 --sweep ca.metanorms=0,1 \
	  --replicates 5 --seed 100 --set general.save_details=1 --out study --report
	python3 tests/browser/report_in_chromium.py --page $(BUILD)/study/report.html \
	  --screenshot docs/sweep_report.png --width 1400 --height 1370

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
