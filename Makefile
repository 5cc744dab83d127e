# Two entry points for a fresh machine:
#   make demo   virtual environment, build and install, run examples/demo.py
#   make test   the same set-up, then the C++ unit tests and the pytest suite
PYTHON ?= python3
VENV   := .venv
PY     := $(VENV)/bin/python
JOBS   ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: demo test install venv cpp-tests pytest bench clean stub-tools stubs

demo: install
	$(PY) examples/demo.py

test: install cpp-tests pytest

venv: $(VENV)/.ready

$(VENV)/.ready: pyproject.toml
	$(PYTHON) -m venv $(VENV)
	$(PY) -m pip install --quiet --upgrade pip
	$(PY) -m pip install --quiet "scikit-build-core>=0.10" cmake ninja "pytest>=8" "hypothesis>=6" numpy "pandas>=2.0" pytz ta-lib talipp mypy
	touch $@

install: venv
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) $(PY) -m pip install --quiet --no-build-isolation --no-deps .

# The C++ unit tests and the binding-layer probe module share one build tree.
build/cpp/build.ninja: CMakeLists.txt | venv
	$(VENV)/bin/cmake -S . -B build/cpp -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOVALT_CPP_TESTS=ON \
		-DKOVALT_PROBE=ON -DPython_EXECUTABLE=$(abspath $(PY)) $(CMAKE_ARGS) > /dev/null

cpp-tests: build/cpp/build.ninja
	$(VENV)/bin/cmake --build build/cpp --target kovalt_cpp_tests kovalt_probe -j $(JOBS)
	build/cpp/kovalt_cpp_tests

pytest: install cpp-tests stub-tools
	KOVALT_PROBE_DIR=$(abspath build/cpp/probe) $(PY) -m pytest -q tests

bench: install
	$(PY) -m pip install --quiet talipp ta-lib backtesting polars
	for script in bench/*.py; do echo "== $$script"; $(PY) $$script || exit 1; done

clean:
	rm -rf build $(VENV)

# The stub generator and the C++ tests of the type description, in the C++ build tree.
stub-tools: build/cpp/build.ninja
	$(VENV)/bin/cmake --build build/cpp --target kovalt_stubgen kovalt_description_tests -j $(JOBS)
	build/cpp/kovalt_description_tests

# Writes stubs/*-stubs/__init__.pyi and docs/indicators.md anew (a test fails while they are stale).
stubs: stub-tools
	build/cpp/kovalt_stubgen .
