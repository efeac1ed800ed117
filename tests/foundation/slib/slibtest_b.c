/* Test library B. */
int slibtest_which(void) { return 2; }
