// JSON read with a bound on nesting: texts up to the bound are read whole, deeper ones fail with their
// own message at the level that broke the bound, ordinary errors keep the parser's message, a value
// read inside a larger text counts the levels around it, a walk of a deeper value through the
// bound stops there, and the depth check for texts another parser reads says no only for the bound,
// counting every bracket outside strings whatever a stricter parser would have stopped at before it.

#include "BoundedJson.h"

#include <QtTest>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

Q_LOGGING_CATEGORY(lcTest, "kpx.test")

class TstBoundedJson : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message"); // empty: read whole
        QTest::addColumn<int>("offset");

        const int bound = int(boundedjson::maxDepth);
        const auto arrays = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
        const QString tooDeep = "Arrays and objects nested too deeply.";
        QTest::newRow("arrays at the bound") << arrays(bound) << QString() << 0;
        QTest::newRow("arrays one past it") << arrays(bound + 1) << tooDeep << bound + 1;
        QTest::newRow("objects and arrays past it")
            << QByteArray(R"({"a":[)").repeated(bound / 2 + 1) << tooDeep << (bound / 2) * 6 + 1;
        QTest::newRow("many shallow values beside each other")
            << "[" + QByteArray("[[1]],").repeated(10000) + "2]" << QString() << 0;
        QTest::newRow("200000 levels") << arrays(200000) << tooDeep << bound + 1;
        QTest::newRow("an ordinary error keeps its message")
            << QByteArray("[1,2") << "Missing a comma or ']' after an array element." << 4;
    }
    void read()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QFETCH(int, offset);

        rapidjson::Document doc;
        const boundedjson::Outcome outcome = boundedjson::read(doc, text.constData(), size_t(text.size()));
        QCOMPARE(outcome.ok(), message.isEmpty());
        if (outcome.ok()) {
            QVERIFY(doc.IsArray());
            return;
        }
        QCOMPARE(QString::fromLatin1(outcome.message()), message);
        QCOMPARE(int(outcome.offset), offset);
        QVERIFY(doc.IsNull()); // nothing of the text is kept

        // The events alone fail the same way.
        rapidjson::MemoryStream in(text.constData(), size_t(text.size()));
        rapidjson::BaseReaderHandler<> ignore;
        const boundedjson::Outcome events =
            boundedjson::readEvents<rapidjson::kParseDefaultFlags>(in, ignore);
        QCOMPARE(QString::fromLatin1(events.message()), message);
        QCOMPARE(int(events.offset), offset);
    }

    // A value read on its own inside a larger text (a row of a reply's array) counts the levels that
    // enclose it: the bound is the whole text's, not the value's.
    void partOfALargerText_data()
    {
        QTest::addColumn<int>("openLevels");
        QTest::addColumn<int>("depth"); // the value's own
        QTest::addColumn<bool>("ok");

        const int bound = int(boundedjson::maxDepth);
        QTest::newRow("a whole text at the bound") << 0 << bound << true;
        QTest::newRow("a member of the root at the bound") << 1 << bound - 1 << true;
        QTest::newRow("a member of the root one past it") << 1 << bound << false;
        QTest::newRow("a row of the root's array at the bound") << 2 << bound - 2 << true;
        QTest::newRow("a row of the root's array one past it") << 2 << bound - 1 << false;
    }
    void partOfALargerText()
    {
        QFETCH(int, openLevels);
        QFETCH(int, depth);
        QFETCH(bool, ok);

        const QByteArray text = QByteArray(depth, '[') + QByteArray(depth, ']');
        rapidjson::MemoryStream in(text.constData(), size_t(text.size()));
        rapidjson::BaseReaderHandler<> ignore;
        const boundedjson::Outcome events =
            boundedjson::readEvents<rapidjson::kParseDefaultFlags>(in, ignore, unsigned(openLevels));
        QCOMPARE(events.ok(), ok);
        QCOMPARE(events.tooDeep, !ok);

        rapidjson::MemoryStream again(text.constData(), size_t(text.size()));
        rapidjson::Document doc;
        const boundedjson::Outcome read =
            boundedjson::read<rapidjson::kParseDefaultFlags>(doc, again, unsigned(openLevels));
        QCOMPARE(read.ok(), ok);
        if (!ok) {
            // Stopped at the level that broke the whole text's bound.
            QCOMPARE(int(read.offset), int(boundedjson::maxDepth) - openLevels + 1);
            QVERIFY(doc.IsNull());
        }
    }

    // Texts that another parser turns into values: only the bound answers no; what is otherwise wrong
    // with a text is that parser's to tell.
    void withinDepth_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("within");
        QTest::addColumn<int>("offset"); // where the bound stopped the walk

        const int bound = int(boundedjson::maxDepth);
        const auto arrays = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
        QTest::newRow("arrays at the bound") << arrays(bound) << true << 0;
        QTest::newRow("arrays one past it") << arrays(bound + 1) << false << bound + 1;
        QTest::newRow("a member of the root one past it")
            << R"({"a": 1, "b": )" + arrays(bound) + "}" << false << 14 + bound;
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << true << 0;
        QTest::newRow("broken before the bound") << "[[1,]" + arrays(bound + 1) + "]" << false << 5 + bound;
        QTest::newRow("broken, past the bound first") << QByteArray(bound + 1, '[') << false << bound + 1;
        QTest::newRow("after a byte order mark") << "\xEF\xBB\xBF" + arrays(bound + 1) << false << bound + 4;

        // A member of the root written as given, then a member nested `depth` levels in all (the root
        // counted): texts Qt's parser reads past although a stricter reader stops at the first member.
        const auto prefix = [](const QByteArray& value) { return R"({"a":)" + value + R"(,"b":)"; };
        const auto afterMember = [&](const QByteArray& value, int depth) {
            return prefix(value) + arrays(depth - 1) + "}";
        };
        // Past the member's bound-th bracket: the root is the first level.
        const auto offsetAfter = [&](const QByteArray& value) { return prefix(value).size() + bound; };
        const struct
        {
            const char* name;
            QByteArray value;
        } earlyStops[] = {
            {"a lone surrogate escape", R"("\ud800x")"},
            {"a raw control character in a string", "\"tab\there\""},
            {"a number with nothing after its point", "1."},
        };
        for (const auto& stop : earlyStops) {
            QTest::addRow("%s, then 300 levels", stop.name)
                << afterMember(stop.value, 300) << false << offsetAfter(stop.value);
            QTest::addRow("%s, then levels to the bound", stop.name)
                << afterMember(stop.value, bound) << true << 0;
        }
        QTest::newRow("brackets inside a string")
            << afterMember('"' + QByteArray(300, '[') + QByteArray(300, '{') + '"', bound) << true << 0;
        QTest::newRow("brackets after an escaped quote inside a string")
            << afterMember(R"("say \")" + QByteArray(300, '[') + '"', bound) << true << 0;
        QTest::newRow("an escaped backslash before the closing quote")
            << afterMember(R"("a\\")", bound + 1) << false << offsetAfter(R"("a\\")");
    }
    void withinDepth()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, within);
        QFETCH(int, offset);

        QCOMPARE(boundedjson::withinDepth(text.constData(), size_t(text.size())), within);
        boundedjson::Outcome outcome;
        QCOMPARE(boundedjson::withinDepth(text.constData(), size_t(text.size()), &outcome), within);
        QCOMPARE(outcome.tooDeep, !within);
        if (!within) {
            QCOMPARE(QString::fromLatin1(outcome.message()),
                     QString("Arrays and objects nested too deeply."));
            QCOMPARE(int(outcome.offset), offset);

            // Refused before Qt's parser sees it, however far that parser would read.
            const QByteArray line =
                QString("ERROR JSON parsing on Test::op: Arrays and objects nested too deeply. at %1")
                    .arg(offset)
                    .toLatin1();
            QTest::ignoreMessage(QtDebugMsg, line.constData());
            QJsonDocument document;
            QVERIFY(!boundedjson::readDocument(text, document, lcTest, "Test::op"));
        }
    }

    void walkStopsAtTheBound()
    {
        // A value made deeper than any text may be, written out through the bound.
        rapidjson::Document doc;
        rapidjson::Value* inner = &doc.SetArray();
        for (unsigned i = 0; i < boundedjson::maxDepth + 10; ++i) {
            inner->PushBack(rapidjson::Value(rapidjson::kArrayType), doc.GetAllocator());
            inner = &(*inner)[0];
        }
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        boundedjson::DepthLimit<rapidjson::Writer<rapidjson::StringBuffer>> limit(writer);
        QVERIFY(!doc.Accept(limit));
        QVERIFY(limit.exceeded());
        QCOMPARE(buffer.GetString(), QByteArray(int(boundedjson::maxDepth), '[').constData());
    }

    void errorsAreLogged()
    {
        rapidjson::Document doc;
        const QByteArray text = QByteArray(100, '[');
        const boundedjson::Outcome outcome = boundedjson::read(doc, text.constData(), size_t(text.size()));
        const QByteArray line =
            QString("ERROR JSON parsing on Test::op: Arrays and objects nested too deeply. at %1")
                .arg(boundedjson::maxDepth + 1)
                .toLatin1();
        QTest::ignoreMessage(QtDebugMsg, line.constData());
        boundedjson::logError(lcTest, "Test::op", outcome);
    }
};

QTEST_GUILESS_MAIN(TstBoundedJson)
#include "tst_BoundedJson.moc"
