#include "shell/program.h"

int main(int argc, char** argv) { return zova::runProgram(argc, argv); }
