// The images resource, in a host that links only the resource library and never calls into it.
#include "imagecheck.h"
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTest>

class TestIconResource : public QObject {
    Q_OBJECT
private slots:
    void registeredAtLoad();
    void rendersAtIconSizes_data();
    void rendersAtIconSizes();
};

static const QString curvePath = QStringLiteral(":/image/curve.png");

void TestIconResource::registeredAtLoad()
{
    // No call to ensureLoaded(): the library's load must be enough.
    QVERIFY(QFile::exists(curvePath));
    const QImage image(curvePath);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(64, 64));
    QVERIFY(image.hasAlphaChannel());
}

void TestIconResource::rendersAtIconSizes_data()
{
    QTest::addColumn<int>("extent");
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
    QTest::newRow("64") << 64;
}

// The icon must draw something at every size a toolbar or title bar asks for: not blank and not
// a single flat colour.
void TestIconResource::rendersAtIconSizes()
{
    QFETCH(int, extent);
    const QIcon icon(curvePath);
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(QSize(extent, extent)).toImage();
    QCOMPARE(image.size(), QSize(extent, extent));
    QVERIFY2(distinctColours(image, 1) > 4, "the icon is (nearly) uniform");
}

QTEST_MAIN(TestIconResource)
#include "tst_iconres.moc"
