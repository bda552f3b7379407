// A C++ program that does nothing: what any program of the house costs before a library adds to it.
int main() { return 0; }
