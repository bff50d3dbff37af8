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
    QCommandLineOption refuseOption(
        QStringLiteral("refuse"),
        QStringLiteral("Refuse every request as the services do: 401 (unknown key), 429 (rate limited) or 500. "
                       "Switch later with: curl -X POST -H 'X-Fake-Refuse: 401|429|500|0' <address>/fake/refuse"),
        QStringLiteral("status"));
    parser.addOption(refuseOption);
    // Prints the help or reports an unknown option and ends the program itself, so the code below
    // sees only well-formed options.
    parser.process(app);

    int refusal = 0;
    if (parser.isSet(refuseOption)) {
        refusal = parser.value(refuseOption).toInt();
        // Checked before the server starts, so a bad status ends with exit code 2 without opening
        // a port.
        if (!FakeCloudServer::isRefusalStatus(refusal)) {
            QTextStream(stderr) << "orvel-fake-cloud: --refuse takes 401, 429 or 500\n";
            return 2;
        }
    }

    FakeCloudServer server;
    // Text that is not a number, or one above 65535 such as 70000, converts to 0, the same value
    // as the default.
    if (!server.start(parser.value(portOption).toUShort())) {
        QTextStream(stderr) << "orvel-fake-cloud: cannot listen\n";
        return 1;
    }
    server.setRefusal(refusal);
    QTextStream out(stdout);
    // The leading # makes this line a shell comment, so a shell can read the whole output as a
    // script.
    out << "# orvel-fake-cloud listening on 127.0.0.1:" << server.port() << "\n";
    if (refusal != 0)
        out << "# refusing every request with HTTP " << refusal << "\n";
    for (const QString &line : server.exportEnvironment())
        out << "export " << line << "\n";
    // exec() blocks while the server runs, so without the flush the text could sit in the stream's
    // buffer and a waiting reader would never see the exports.
    out.flush();
    return app.exec();
}
