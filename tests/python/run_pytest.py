"""Runs the Python module's tests with pytest; exits 77 (skipped) when pytest is missing,
except under CI, where every test must run."""

import os
import sys

try:
    import pytest
except ImportError:
    print(f"skipped: no pytest for {sys.executable} (Debian: apt-get install python3-pytest)")
    sys.exit(1 if os.environ.get("CI") == "true" else 77)

sys.dont_write_bytecode = True
sys.exit(pytest.main(["-q", "-rs", "-p", "no:cacheprovider", sys.argv[1]]))
