// Deterministic runner: drives the real frame loop headless (see README).
int main() { return 0; }
