/*
 * Defines the one global Settings record that every screen reads and writes.
 */
#include "state/Settings.h"

Settings settings;
