"""Building blocks of the end-to-end tests; conftest.py turns them into fixtures."""
