// Runs the tst_*.qml files of this folder in a real Qt Quick engine with the application's
// resources. The components need no data model or service: only the types and the import path.

#include "qml/QuickSetup.h"

class ComponentsSetup : public testutils::QuickSetup
{
public:
    ComponentsSetup() : QuickSetup(Kind::Components) {}
};

KPX_QUICK_TEST_MAIN("qml", QUICK_TEST_SOURCE_DIR, ComponentsSetup)
