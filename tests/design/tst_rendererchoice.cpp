// Qt Quick's software renderer is chosen where OpenGL would draw on the CPU
// (or cannot be had), OpenGL where a GPU driver answers, and whatever the
// user set in the environment is left alone.

#include "Design/RendererChoice.h"

#include <QTest>

using RendererChoice::Backend;

// Runs RendererChoice::choose() over a table of OpenGL renderer strings and environment settings
// and compares the backend it returns. The settings are KEY=value strings that choice() puts into
// a QProcessEnvironment of its own, so the variables of the machine running the test play no part.
// The metatype declaration serves the Backend column of that table.
Q_DECLARE_METATYPE(RendererChoice::Backend)

class TestRendererChoice : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
};

void TestRendererChoice::choice_data()
{
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<Backend>("expected");

    // Contains "LLVM", as the string of one GPU row below does, so that word alone cannot decide
    // for software.
    const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
    QTest::newRow("llvmpipe") << llvmpipe << QStringList{} << Backend::software;
    QTest::newRow("softpipe") << QStringLiteral("softpipe") << QStringList{} << Backend::software;
    QTest::newRow("classic swrast") << QStringLiteral("Software Rasterizer") << QStringList{} << Backend::software;
    QTest::newRow("no OpenGL at all") << QString() << QStringList{} << Backend::software;
    QTest::newRow("Intel GPU") << QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << QStringList{}
                               << Backend::platformDefault;
    // The GPU driver names the LLVM it compiles shaders with.
    QTest::newRow("AMD GPU built on LLVM")
        << QStringLiteral("AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)")
        << QStringList{} << Backend::platformDefault;
    QTest::newRow("NVIDIA") << QStringLiteral("NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2") << QStringList{}
                            << Backend::platformDefault;
    // The same renderer without the variable gives software, so platformDefault here shows that
    // the setting wins, even when it names the software backend itself.
    QTest::newRow("user's QT_QUICK_BACKEND kept")
        << llvmpipe << QStringList{QStringLiteral("QT_QUICK_BACKEND=software")} << Backend::platformDefault;
    QTest::newRow("user's QSG_RHI_BACKEND kept")
        << llvmpipe << QStringList{QStringLiteral("QSG_RHI_BACKEND=opengl")} << Backend::platformDefault;
    // The key is present but its value is empty, so testing for presence alone would fail this
    // row.
    QTest::newRow("an empty setting is no choice")
        << llvmpipe << QStringList{QStringLiteral("QT_QUICK_BACKEND=")} << Backend::software;
}

void TestRendererChoice::choice()
{
    QFETCH(QString, renderer);
    QFETCH(QStringList, environment);
    QFETCH(Backend, expected);

    QProcessEnvironment env;
    // Splits at the first '=' only: the key is the part before it and the value is all the rest.
    // "QT_QUICK_BACKEND=" therefore inserts a key with an empty value.
    for (const QString &line : environment)
        env.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    QCOMPARE(RendererChoice::choose(renderer, env), expected);
}

QTEST_GUILESS_MAIN(TestRendererChoice)
#include "tst_rendererchoice.moc"
