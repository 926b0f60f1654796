// varnel: the operator command of the common module, one verb per operation.
#include "varnel/command_line.h"

int main(int argc, char** argv) { return varnel::cli::Main(argc, argv); }
