// Makes the executables' precompiled header; nothing else.
int main() { return 0; }
