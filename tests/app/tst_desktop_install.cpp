// Orvel installs as a desktop application: `cmake --install` into a prefix
// gives the binary, a desktop entry that desktop-file-validate accepts and
// the icon in the hicolor sizes; the tray icon reads on light and dark panels
// alike.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs a program to its end; its output, or the reason it did not run.
int runProgram(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) {
        *output = process.errorString();
        return -1;
    }
    process.waitForFinished(300000);
    *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

double luminance(QRgb colour)
{
    return 0.2126 * qRed(colour) + 0.7152 * qGreen(colour) + 0.0722 * qBlue(colour);
}

// The share of the icon's pixels that stand out from the panel: a luminance
// at least a third of the scale away from the background's.
double standsOut(const QString &svgPath, QColor panel, int size)
{
    QSvgRenderer svg(svgPath);
    if (!svg.isValid())
        return 0.0;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(panel);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    const double background = luminance(panel.rgb());
    int distinct = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (qAbs(luminance(image.pixel(x, y)) - background) >= 85.0)
                ++distinct;
        }
    }
    return double(distinct) / double(size * size);
}

} // namespace

class TestDesktopInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void installGivesADesktopApplication()
    {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QString output;
        QCOMPARE(runProgram(QStringLiteral("cmake"),
                            {QStringLiteral("--install"), QStringLiteral(ORVEL_BINARY_DIR), QStringLiteral("--prefix"),
                             prefix.path()},
                            &output),
                 0);
        const QDir root(prefix.path());

        // The binary, and nothing else of the build.
        const QFileInfo binary(root.filePath(QStringLiteral("bin/orvel")));
        QVERIFY2(binary.isFile() && binary.isExecutable(), qPrintable(output));
        QCOMPARE(QDir(root.filePath(QStringLiteral("bin"))).entryList(QDir::Files), QStringList{"orvel"});

        // A desktop entry the desktop's own validator accepts, starting the
        // installed binary with the installed icon.
        const QString entry = root.filePath(QStringLiteral("share/applications/orvel.desktop"));
        QVERIFY(QFileInfo::exists(entry));
        const int valid = runProgram(QStringLiteral("desktop-file-validate"), {entry}, &output);
        QVERIFY2(valid == 0 && output.trimmed().isEmpty(), qPrintable(output));
        QSettings desktop(entry, QSettings::IniFormat);
        desktop.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(desktop.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
        QCOMPARE(desktop.value(QStringLiteral("Name")).toString(), QStringLiteral("Orvel"));
        QCOMPARE(desktop.value(QStringLiteral("Exec")).toString().section(u' ', 0, 0), binary.fileName());
        QCOMPARE(desktop.value(QStringLiteral("Icon")).toString(), QStringLiteral("orvel"));

        // The icon in every hicolor size, and scalable.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString png =
                root.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/orvel.png").arg(size));
            const QImage image(png);
            QVERIFY2(!image.isNull(), qPrintable(png));
            QCOMPARE(image.size(), QSize(size, size));
            QVERIFY(image.hasAlphaChannel());
        }
        QVERIFY(QSvgRenderer(root.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/orvel.svg"))).isValid());
    }

    void trayIconReadsOnLightAndDarkPanels_data()
    {
        QTest::addColumn<QColor>("panel");
        const QList<std::pair<const char *, QColor>> panels = {
            {"white", QColor(Qt::white)},
            {"light grey", QColor(0xE8, 0xE8, 0xE7)},
            {"dark grey", QColor(0x2E, 0x34, 0x36)},
            {"black", QColor(Qt::black)},
        };
        for (const auto &[name, colour] : panels)
            QTest::addRow("%s", name) << colour;
    }

    void trayIconReadsOnLightAndDarkPanels()
    {
        QFETCH(QColor, panel);
        // At a panel's size, a good part of the icon stands out.
        const double share = standsOut(QStringLiteral(ORVEL_SOURCE_DIR "/resources/icons/waveform.svg"), panel, 22);
        QVERIFY2(share >= 0.15, qPrintable(QString::number(share)));
    }
};

QTEST_MAIN(TestDesktopInstall)
#include "tst_desktop_install.moc"
