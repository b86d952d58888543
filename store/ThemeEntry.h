#pragma once

#include "VectorStyle.h"

#include <QString>

// One legend and style line of a map theme. The value equals the key the entry is
// stored under; features carry that value in their "theme" attribute.
class ThemeEntry
{
public:
    explicit ThemeEntry(int value = 0);

    QString caption;
    QString iconPath; // relative to ":/assets/temi/"
    QString name;
    kpx::VectorStyle style;
    int value;
};
