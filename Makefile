# Quick start: `make run` plays the game, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all setup configure build run test check-asan check-tsan fuzz clean install uninstall web serve-web test-web pot update-po

all: build

setup:
	@bash tools/setup.sh

# CI builds with warnings as errors.
WERROR := $(if $(CI),ON,OFF)

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DQUORVEL_WERROR=$(WERROR) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/quorvel

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
check-asan: setup
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
		UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -E EndToEnd

# The whole suite built with ThreadSanitizer: the art's rasteriser and the backups' worker
# against the loop. Reports from inside system libraries' own locking are suppressed. The test
# that times how soon heavy art lets the game end, and the one that counts a real loop's frames
# against the clock, run in the plain suite only: TSan's slowdown is not the game's.
check-tsan: setup
	@cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_TSAN=ON -DQUORVEL_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)-tsan -j $(JOBS)
	cd $(BUILD)-tsan && TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1 \
		ctest --output-on-failure -j $(JOBS) -E 'EndToEnd|Package|HeavyArtNeverKeepsTheGameFromEnding|UntouchedScreensLetTheWindowLoopSleep'

# The parsers under libFuzzer, a short run from the seed corpora.
fuzz: setup
	bash tools/fuzz.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

FUZZ_SECONDS ?= 20

# The browser build into build-web/ (its libraries are built once and kept there), a local
# server for it, and its tests in a headless Chromium.
web:
	@bash tools/web/build.sh

serve-web: web
	@bash tools/web/serve.sh build-web $(PORT)

PORT ?= 8080

test-web:
	@bash tools/web/test.sh

# The translations: the texts extracted into po/quorvel.pot, then merged into every po/LANG.po
# (a translator then fills in what msgmerge marks new or fuzzy). The build compiles them.
pot: setup
	@bash tools/po/po.sh pot

update-po: setup
	@bash tools/po/po.sh update

install: build
	cmake --install $(BUILD)

uninstall:
	@test -f $(BUILD)/install_manifest.txt && xargs rm -fv < $(BUILD)/install_manifest.txt || echo "nothing installed from $(BUILD)"

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz build-web
