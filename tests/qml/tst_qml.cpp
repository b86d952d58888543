// Runs the tst_*.qml files of this folder in a real Qt Quick engine with the application's
// resources. The components need no data model or service: only the types and the import path.

#include "qml/QuickSetup.h"

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    testutils::QuickSetup setup(testutils::QuickSetup::Kind::Components);
    return testutils::quickTestMain(argc, argv, "qml", QUICK_TEST_SOURCE_DIR, setup);
}
