// Process-wide geometry factories: one per precision model and SRID, and never freed by geometries
// made on one thread and dropped on another.

#include "SharedGeometryFactory.h"

#include <QtTest>
#include <geos/geom/Point.h>
#include <thread>
#include <vector>

using geos::geom::PrecisionModel;

class TestSharedGeometryFactory : public QObject
{
    Q_OBJECT
private slots:
    void onePerPrecisionAndSrid()
    {
        const PrecisionModel floating;
        const PrecisionModel fixed(1000.0);
        auto* a = kpx::sharedGeometryFactory(floating, 0);
        QCOMPARE(kpx::sharedGeometryFactory(PrecisionModel(), 0), a);
        QVERIFY(kpx::sharedGeometryFactory(floating, 4326) != a);
        QVERIFY(kpx::sharedGeometryFactory(fixed, 0) != a);
        QCOMPARE(kpx::sharedGeometryFactory(fixed, 0)->getPrecisionModel()->getScale(), 1000.0);
        QCOMPARE(kpx::sharedGeometryFactory(floating, 4326)->getSRID(), 4326);
    }

    // Geometries handed between threads (as load workers hand features to the GUI thread) must leave
    // the factory alive; AddressSanitizer reports any use after a premature free.
    void survivesGeometriesDroppedOnOtherThreads()
    {
        auto* factory = kpx::sharedGeometryFactory(PrecisionModel(), 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([factory] {
                std::vector<std::unique_ptr<geos::geom::Point>> made;
                for (int i = 0; i < 5000; ++i) {
                    made.emplace_back(factory->createPoint(geos::geom::Coordinate(i, i)));
                    if (made.size() > 50)
                        made.clear();
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        const std::unique_ptr<geos::geom::Point> after(factory->createPoint(geos::geom::Coordinate(1, 2)));
        QCOMPARE(after->getX(), 1.0);
        QCOMPARE(kpx::sharedGeometryFactory(PrecisionModel(), 0), factory);
    }
};

QTEST_APPLESS_MAIN(TestSharedGeometryFactory)
#include "tst_SharedGeometryFactory.moc"
