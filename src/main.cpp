/*
 * Hands the command-line arguments to orvaneMain and returns its result.
 */
#include "shell/Shell.h"

int main(int argc, char** argv) { return orvaneMain(argc, argv); }
