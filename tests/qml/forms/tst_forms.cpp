// Runs one survey form's QML tests (the file FORMS_TEST_INPUT, chosen by the build) in a real Qt Quick
// engine, with the real data model on a survey database in a private folder, the event hub and the map
// item types. The object "fixture" writes the test project (fixture.sql) again before every case and
// reads the tables straight, so a test sees what the form really stored. The files are not named
// tst_*.qml, so the runner of the other screens, which has no data model, leaves them alone.

#include "ApplicationModel.h"
#include "DizEvents.h"
#include "FormFixture.h"
#include "GeneralMapCoords.h"
#include "qml/QuickSetup.h"

#include <memory>

class Setup : public testutils::QuickSetup
{
public:
    ~Setup() override
    {
        fixture.reset();
        events.reset();
        setApplicationModel(nullptr);
        model.reset();
    }

protected:
    void prepare() override
    {
        model = std::make_unique<FormModel>();
        fixture = std::make_unique<FormFixture>(model.get());
        events = std::make_unique<DizEvents>();
        // The new codes take the installation prefix as read by getSeed.
        if (!model->openDb() || !model->createDbStructure() || !model->setSeed("ab") ||
            model->getSeed() != "ab" || !fixture->reset())
            qFatal("form tests: the fixture project could not be made");
        setApplicationModel(model.get());
        // No three-word look-up leaves the machine: the address refuses connections.
        kpx::GeneralMapCoords::setW3wBaseUrl("https://127.0.0.1:1");
    }

    appqml::ContextObjects contextObjects() override
    {
        appqml::ContextObjects objects;
        objects.model = model.get();
        objects.events = events.get();
        return objects;
    }

    void exposeTo(QQmlContext* context) override { context->setContextProperty("fixture", fixture.get()); }

private:
    std::unique_ptr<FormModel> model;
    std::unique_ptr<FormFixture> fixture;
    std::unique_ptr<DizEvents> events;
};

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return testutils::quickTestMain(argc, argv, FORMS_TEST_NAME, FORMS_TEST_DIR "/" FORMS_TEST_INPUT, setup);
}
