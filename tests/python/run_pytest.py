"""Runs the Python module's tests with pytest (`run_pytest.py TEST_DIR [PYTEST_ARGUMENTS]`);
exits 77 (skipped) when pytest is missing, except under CI, where every test must run."""

import os
import sys


def main():
    try:
        import pytest
    except ImportError:
        print(f"skipped: no pytest for {sys.executable} (Debian: apt-get install python3-pytest)")
        return 1 if os.environ.get("CI") == "true" else 77
    sys.dont_write_bytecode = True
    return pytest.main(["-q", "-rs", "-p", "no:cacheprovider", *sys.argv[1:]])


# The worker processes of the Dask test start as copies of this one and import this file: only
# the first runs the tests.
if __name__ == "__main__":
    sys.exit(main())
