#include "formfixture.h"
#include <QTest>
class FormBehaviourTest : public QObject { Q_OBJECT };
QTEST_MAIN(FormBehaviourTest)
#include "tst_formbehaviour.moc"
