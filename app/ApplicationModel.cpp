/*
 * Keeps the process-wide model pointer behind a plain getter and setter.
 */
#include "ApplicationModel.h"

namespace {
// Null until the setter runs; nothing here owns or deletes the model.
VivIvodo* g_model = nullptr;
}

VivIvodo* applicationModel()
{
    return g_model;
}

void setApplicationModel(VivIvodo* model)
{
    g_model = model;
}
