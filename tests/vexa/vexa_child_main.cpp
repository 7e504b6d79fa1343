// The main of the test programs whose cases run bodies in application children (vexa_child.h).
#include "tests/vexa/vexa_child.h"

int main(int argc, char** argv) { return vexatest::ChildMain(argc, argv); }
