// A program that carries a known version record and does nothing else.
int main() { return 0; }
