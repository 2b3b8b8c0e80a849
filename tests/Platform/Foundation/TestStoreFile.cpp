/*
 * Takes a store file through its life: load, a first change by write or remove, then a second
 * change. A table varies whether the file exists, parses and is accepted by its store. A file that
 * could not be used must survive as a copy moved aside, and later changes must neither lose it nor
 * add another.
 */
#include "Platform/Foundation/StoreFile.h"
#include "support/StoreFolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestStoreFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsWhatItCouldNotUse_data()
    {
        // The first four columns are input, the last two the expected result. handedOn needs a
        // file that parses; keptAside needs a file that fails to parse or is refused. So "{}" with
        // storeAccepts false gives both, while "[1" gives only keptAside.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("storeAccepts");
        QTest::addColumn<bool>("removing");
        QTest::addColumn<bool>("handedOn");
        QTest::addColumn<bool>("keptAside");

        QTest::newRow("missing, written") << false << QByteArray() << true << false << false << false;
        QTest::newRow("missing, removed") << false << QByteArray() << true << true << false << false;
        QTest::newRow("usable, written") << true << QByteArray("[1]") << true << false << true << false;
        QTest::newRow("usable, removed") << true << QByteArray("[1]") << true << true << true << false;
        QTest::newRow("does not parse, written") << true << QByteArray("[1") << true << false << false << true;
        QTest::newRow("does not parse, removed") << true << QByteArray("[1") << true << true << false << true;
        QTest::newRow("refused, written") << true << QByteArray("{}") << false << false << true << true;
        QTest::newRow("refused, removed") << true << QByteArray("{}") << false << true << true << true;
    }

    void keepsWhatItCouldNotUse()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QFETCH(bool, storeAccepts);
        QFETCH(bool, removing);
        QFETCH(bool, handedOn);
        QFETCH(bool, keptAside);
        const StoreFolder folder(QStringLiteral("store.json"));
        const QString path = folder.storeFile();
        if (exists)
            QVERIFY(folder.write(content));

        StoreFile store(path);
        bool handed = false;
        // The returned value tells the store file whether the document could be used.
        store.load([&](const QJsonDocument&) {
            handed = true;
            return storeAccepts;
        });
        QCOMPARE(handed, handedOn);
        // Loading moves an unusable file aside at once and says so.
        QCOMPARE(QFile::exists(path), exists && !keptAside);
        QCOMPARE(folder.movedAside(), keptAside ? QList<QByteArray> {content} : QList<QByteArray> {});
        // A missing file is no problem; only one moved aside is reported.
        QCOMPARE(store.problem().isEmpty(), !keptAside);

        if (removing) {
            // In half of these rows there is no file left to remove, and the call must cope with
            // that.
            store.remove();
            QVERIFY(!QFile::exists(path));
        } else {
            QVERIFY(store.write("[2]"));
            QCOMPARE(folder.read(), QByteArray("[2]"));
        }
        QCOMPARE(folder.movedAside(), keptAside ? QList<QByteArray> {content} : QList<QByteArray> {});

        // Once moved, the file is the store's own again: the next change does not move it.
        QVERIFY(store.write("[3]"));
        store.remove();
        // Counts hidden files too, so the copy moved aside is the only file that may be left.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), keptAside ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestStoreFile)
#include "TestStoreFile.moc"
