# make run: installs what is missing, builds and starts Lumaro.
# make test: the same set-up, then every test.
# make test-asan: every test again, built with AddressSanitizer and UBSan in its own folder.
BUILD ?= build
BUILD_ASAN ?= build-asan
JOBS ?= $(shell nproc)
# Only a new build folder gets a build type: an existing one keeps the type it was made with.
TYPE ?= RelWithDebInfo

.PHONY: run test test-asan build deps clean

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

clean:
	rm -rf "$(BUILD)" "$(BUILD_ASAN)"

# make deb: the Debian package lumaro_<version>_<arch>.deb, in this folder, from a release build of its own.
.PHONY: deb
deb: deps
	@cmake -S . -B $(BUILD)/deb -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)/deb -j $(JOBS) --target lumaro lumaro_documentos
	@rm -f $(BUILD)/deb/pacote/lumaro_*.deb
	@cd $(BUILD)/deb && cpack -G DEB >/dev/null
	@cp $(BUILD)/deb/pacote/lumaro_*.deb .
	@ls lumaro_*.deb
