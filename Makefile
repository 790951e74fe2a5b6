# Kivra: two commands do everything on a fresh Debian machine.
#   make run    installs what is missing, builds, starts the program
#   make test   installs what is missing, builds, runs every test, then again
#               under AddressSanitizer and UndefinedBehaviorSanitizer

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)

# Every Debian package the project needs; `make deps` installs the missing ones.
PACKAGES := g++ make cmake pkg-config \
            qt6-base-dev qt6-multimedia-dev \
            libsimpleini-dev libcli11-dev \
            libgtest-dev libgmock-dev libbenchmark-dev \
            xvfb xauth parallel

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps build test run bench clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKIVRA_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	./$(BUILD)/app/kivra

bench: build
	./$(BUILD)/bench/kivra-bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
