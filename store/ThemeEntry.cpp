/*
 * Starts an entry from its key; everything else keeps its default.
 */
#include "ThemeEntry.h"

ThemeEntry::ThemeEntry(int value) : value(value) {}
