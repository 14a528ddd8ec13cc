/*
 * Entry point of the engine benchmarks, run with the held-keys reporter.
 */
#include "BenchMain.h"

int main(int argc, char** argv)
{
    return kestavon::runBenchmarks(argc, argv);
}
