#pragma once
// The process-wide data model. The entry point sets it once, before the QML engine
// loads anything, and never changes it; map items and their load workers read it
// without a lock.

class VivIvodo;

VivIvodo* applicationModel();
void setApplicationModel(VivIvodo* model);
