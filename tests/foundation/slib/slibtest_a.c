/* Test library A: exports a function also exported by B. */
int slibtest_which(void) { return 1; }
int slibtest_only_a(void) { return 11; }
