// orvel-fake-cloud: the fake cloud services as a program, for trying Orvel by
// hand without real keys or network. It prints the environment to give the app.
#include "FakeCloudServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvel-fake-cloud"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local fake of the cloud services Orvel uses."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default: any free)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(portOption);
    parser.process(app);

    FakeCloudServer server;
    if (!server.start(parser.value(portOption).toUShort())) {
        QTextStream(stderr) << "orvel-fake-cloud: cannot listen\n";
        return 1;
    }
    QTextStream out(stdout);
    out << "# orvel-fake-cloud listening on 127.0.0.1:" << server.port() << "\n";
    for (const QString &line : server.exportEnvironment())
        out << "export " << line << "\n";
    out.flush();
    return app.exec();
}
