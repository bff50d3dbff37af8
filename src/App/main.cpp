/*
 * Hands the command line to OrvelApp::run() and returns its result.
 */
#include "App/OrvelApp.h"

#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

int main(int argc, char *argv[])
{
    return OrvelApp::run(argc, argv);
}
