/*
 * Passes the command line to runTests and returns its exit code.
 */
#include "support/TestRun.h"

int main (int argc, char** argv)
{
    return fixtures::runTests (argc, argv);
}
