#include "wctl.h"

int main(int argc, char **argv) { return wctl::run(argc, argv, stdout, stderr); }
