// The program of a layer check: it only links (see CMakeLists.txt).
int main() { return 0; }
