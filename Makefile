# make run: installs what is missing, builds and starts Lumaro.
# make test: the same set-up, then every test.
# make test-asan: every test again, built with AddressSanitizer and UBSan in its own folder.
# make fuzz: the contact and calendar file readers under libFuzzer for FUZZ_SECONDS each.
BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
JOBS ?= $(shell nproc)
# Only a new build folder gets a build type: an existing one keeps the type it was made with.
TYPE ?= RelWithDebInfo
FUZZ_SECONDS ?= 120

.PHONY: run test test-asan build deps clean fuzz

deps:
	@bash scripts/install-deps.sh

# $(1): folder, $(2): CMake options for a new folder, $(3): CMake options always given.
define configurar
	@if [ -f "$(1)/CMakeCache.txt" ]; then \
		cmake -S . -B "$(1)" $(3) >/dev/null; \
	else \
		cmake -S . -B "$(1)" -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) $(2) $(3) >/dev/null; \
	fi
endef

build: deps
	$(call configurar,$(BUILD),,-DBUILD_TESTING=ON)
	@cmake --build "$(BUILD)" -j $(JOBS)

# Only the program: a new folder is made without tests, an existing one builds just its target.
run: deps
	$(call configurar,$(BUILD),-DBUILD_TESTING=OFF,)
	@cmake --build "$(BUILD)" -j $(JOBS) --target lumaro
	"$(abspath $(BUILD))/app/lumaro"

test: build
	cd "$(BUILD)" && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	$(call configurar,$(BUILD_ASAN),,-DBUILD_TESTING=ON -DLUMARO_ASAN=ON)
	@cmake --build "$(BUILD_ASAN)" -j $(JOBS)
	cd "$(BUILD_ASAN)" && ctest --output-on-failure -j $(JOBS)

fuzz:
	@bash scripts/install-deps.sh fuzz
	@cmake -S tests/fuzz -B $(BUILD_FUZZ) -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS)
	@for alvo in vcard:contatos csv:contatos ical:calendarios; do mkdir -p $(BUILD_FUZZ)/corpus-$${alvo%%:*}; \
	  $(BUILD_FUZZ)/fuzz_$${alvo%%:*} -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
	    -artifact_prefix=$(BUILD_FUZZ)/ $(BUILD_FUZZ)/corpus-$${alvo%%:*} tests/support/$${alvo#*:} tests/fuzz/sementes || exit 1; \
	done

clean:
	rm -rf "$(BUILD)" "$(BUILD_ASAN)" "$(BUILD_FUZZ)"

# make deb: the Debian package lumaro_<version>_<arch>.deb, in this folder, from a release build of its own.
.PHONY: deb
deb: deps
	@cmake -S . -B $(BUILD)/deb -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)/deb -j $(JOBS) --target lumaro lumaro_documentos
	@rm -f $(BUILD)/deb/pacote/lumaro_*.deb
	@cd $(BUILD)/deb && cpack -G DEB >/dev/null
	@cp $(BUILD)/deb/pacote/lumaro_*.deb .
	@ls lumaro_*.deb
