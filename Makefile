# make run: installs what is missing, builds and starts Lumaro.
# make test: the same set-up, then every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/app/lumaro

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# make deb: the Debian package lumaro_<version>_<arch>.deb, in this folder, from a release build of its own.
.PHONY: deb
deb: deps
	@cmake -S . -B $(BUILD)/deb -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)/deb -j $(JOBS) --target lumaro lumaro_documentos
	@rm -f $(BUILD)/deb/pacote/lumaro_*.deb
	@cd $(BUILD)/deb && cpack -G DEB >/dev/null
	@cp $(BUILD)/deb/pacote/lumaro_*.deb .
	@ls lumaro_*.deb
