// The main() of the tests written with doctest: the core's, which run on
// every system, Windows (under Wine) too.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>
