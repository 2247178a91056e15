/*
 * Checks that endProgram throws, shows its message through the prompts, and first runs each live
 * AtFatalEnd action once, newest first.
 */
#include "common/prompts.h"
#include "support/scripted_prompts.h"

#include <QTest>

// A fatal end skips unwinding; what was registered to run then, runs first.
class TestFatalEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registeredWorkRunsOnceNewestFirst()
    {
        ScriptedPrompts prompts;
        QStringList ran;
        {
            AtFatalEnd older([&] { ran << QStringLiteral("older"); });
            {
                // Its scope ends here, so its action is unregistered and never runs.
                AtFatalEnd gone([&] { ran << QStringLiteral("gone"); });
            }
            AtFatalEnd newer([&] { ran << QStringLiteral("newer"); });
            QVERIFY_THROWS_EXCEPTION(std::exception, endProgram(prompts, QStringLiteral("SQL 起動エラー(No.2)")));
            QCOMPARE(ran, QStringList({QStringLiteral("newer"), QStringLiteral("older")}));
            QCOMPARE(prompts.messages, QStringList({QStringLiteral("SQL 起動エラー(No.2)")}));
        }
        // After older and newer are destroyed, a second fatal end runs nothing more, so ran stays
        // at two.
        QVERIFY_THROWS_EXCEPTION(std::exception, endProgram(prompts, QStringLiteral("again")));
        QCOMPARE(ran.size(), 2);
    }
};

QTEST_APPLESS_MAIN(TestFatalEnd)
#include "test_fatal_end.moc"
