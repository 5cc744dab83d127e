/*
 * Runs every TEST case registered by the linked files; exits 1 on failure.
 */
#include "check.hpp"

int main() { return kovalt::test::run_registered_cases(); }
