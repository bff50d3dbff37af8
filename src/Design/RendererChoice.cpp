/*
 * Decides, before any window exists, whether Qt Quick draws with OpenGL or in software. apply()
 * first looks for a choice in the environment, then has a child process report the OpenGL
 * renderer, and hands that string to choose(). Every failure of the probe ends as an empty string,
 * which selects software.
 */
#include "Design/RendererChoice.h"

#include "Design/DesignLogging.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSurfaceFormat>

namespace RendererChoice {

bool isSoftwareRasterizer(const QString &glRenderer)
{
    static const QStringList kCpuRenderers{QStringLiteral("llvmpipe"), QStringLiteral("softpipe"),
                                           QStringLiteral("swrast"), QStringLiteral("software rasterizer")};
    // A substring match, because the renderer string usually carries more than the name, such as
    // the LLVM version.
    for (const QString &name : kCpuRenderers) {
        if (glRenderer.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool userChose(const QProcessEnvironment &environment)
{
    // A variable that is set but empty counts as no choice.
    return !environment.value(QStringLiteral("QT_QUICK_BACKEND")).isEmpty()
        || !environment.value(QStringLiteral("QSG_RHI_BACKEND")).isEmpty();
}

Backend choose(const QString &glRenderer, const QProcessEnvironment &environment)
{
    if (userChose(environment))
        return Backend::platformDefault;
    if (glRenderer.trimmed().isEmpty() || isSoftwareRasterizer(glRenderer))
        return Backend::software;
    return Backend::platformDefault;
}

QString probeHere()
{
    QOpenGLContext context;
    context.setFormat(QSurfaceFormat::defaultFormat());
    if (!context.create())
        return {};
    // A context needs a surface to become current, and this one shows no window.
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return {};
    const auto *renderer = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString name = renderer ? QString::fromLatin1(renderer) : QString();
    context.doneCurrent();
    return name;
}

QString probeInChild(const QString &program, int timeoutMs)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only a look at the driver: no session of its own with the desktop's
    // session manager.
    environment.remove(QStringLiteral("SESSION_MANAGER"));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    // Driver messages on standard error are dropped, so they cannot mix with the answer.
    probe.setStandardErrorFile(QProcess::nullDevice());
    probe.start(program, {QString::fromLatin1(kProbeArgument)});
    // Also false when the program cannot start. With the default timeout, start-up blocks here for
    // at most about six seconds.
    if (!probe.waitForFinished(timeoutMs)) {
        probe.kill();
        probe.waitForFinished(1000);
        return {};
    }
    // A driver that crashes takes down only the child, and the empty answer leads to software.
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

void apply()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Checked before probing, so a user's choice also saves the cost of the child process.
    if (userChose(environment)) {
        qCInfo(lcDesign).noquote() << QStringLiteral("[Renderer] backend chosen by the environment");
        return;
    }
    const QString renderer = probeInChild(QCoreApplication::applicationFilePath());
    const Backend backend = choose(renderer, environment);
    // The platform default needs no call, as Qt then picks the backend itself.
    if (backend == Backend::software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qCInfo(lcDesign).noquote() << QStringLiteral("[Renderer] OpenGL renderer \"%1\": %2")
                                      .arg(renderer.isEmpty() ? QStringLiteral("none") : renderer,
                                           backend == Backend::software ? QStringLiteral("software")
                                                                        : QStringLiteral("OpenGL"));
}

} // namespace RendererChoice
