#pragma once

#include <QProcessEnvironment>
#include <QString>

// Which scene-graph backend draws Orvel's windows. Qt Quick draws with OpenGL
// by default, redrawing the whole window each frame; where OpenGL is only
// Mesa's software rasteriser (virtual machines, machines without a GPU
// driver), that costs a core's worth of CPU for a pulsing glow, while Qt
// Quick's software renderer redraws only what changed. The design draws
// without shaders, so it looks the same with either.
namespace RendererChoice {

enum class Backend {
    platformDefault, // left to Qt (OpenGL)
    software,        // Qt Quick's software renderer
};

// True for the renderer string of an OpenGL that draws on the CPU (Mesa's
// llvmpipe, softpipe, swrast).
bool isSoftwareRasterizer(const QString &glRenderer);

// The user's own choice (QT_QUICK_BACKEND or QSG_RHI_BACKEND) is kept; else
// software when OpenGL draws on the CPU or cannot be had at all (an empty
// renderer string).
Backend choose(const QString &glRenderer, const QProcessEnvironment &environment);

// Whether the user chose the backend in the environment.
bool userChose(const QProcessEnvironment &environment);

// The argument that has Orvel print probeHere() and exit (see apply()).
inline constexpr char kProbeArgument[] = "--print-opengl-renderer";

// The GL_RENDERER string of a context made the way Qt Quick would make one;
// empty when none can be made. Needs the GUI application. Making the context
// loads the OpenGL driver into the process for good (Mesa's llvmpipe maps
// some 50 MB of LLVM), so Orvel itself asks through probeInChild().
QString probeHere();

// probeHere() run by `program kProbeArgument` in a process of its own, so the
// driver never loads into this one when the software renderer is chosen;
// empty when that process fails or does not answer within timeoutMs.
QString probeInChild(const QString &program, int timeoutMs = 5000);

// Makes the choice for this process and logs it. Call after the GUI
// application exists and before the first Qt Quick window is made.
void apply();

} // namespace RendererChoice
