// Runs one survey form's QML tests (the file FORMS_TEST_INPUT, chosen by the build) in a real Qt Quick
// engine, with the real data model on a survey database in a private folder, the event hub and the map
// item types. The object "fixture" writes the test project (fixture.sql) again before every case and
// reads the tables straight, so a test sees what the form really stored. The files are not named
// tst_*.qml, so the runner of the other screens, which has no data model, leaves them alone.

#include "FormFixture.h"
#include "qml/QuickSetup.h"

#include <memory>

class Setup : public testutils::QuickSetup
{
protected:
    void prepare() override
    {
        model = std::make_unique<FormModel>();
        fixture = std::make_unique<FormFixture>(model.get());
        // The new codes take the installation prefix as read by getSeed.
        if (!model->openDb() || !model->createDbStructure() || !model->setSeed("ab") ||
            model->getSeed() != "ab" || !fixture->reset())
            qFatal("form tests: the fixture project could not be made");
        useModel(model.get());
        useEvents();
        expose("fixture", fixture.get());
    }

private:
    std::unique_ptr<FormModel> model;
    std::unique_ptr<FormFixture> fixture;
};

KPX_QUICK_TEST_MAIN(FORMS_TEST_NAME, FORMS_TEST_DIR "/" FORMS_TEST_INPUT, Setup)
