#pragma once

#include <QtGlobal>

#include <functional>

class QWindow;

// How Orvel brings its main window forward and fades it in and out. One fade
// runs per window at a time: a new fade, cancelFade() or orderFront() stops
// the running one without its completion step.
namespace WindowPresenter {

inline constexpr int kFadeMilliseconds = 150;

enum class Easing { easeIn, easeOut };

// Animates the window's opacity to `opacity`; `done` runs when the fade has
// reached its end.
void fade(QWindow *window, qreal opacity, Easing easing, std::function<void()> done = {});
void cancelFade(QWindow *window);

bool isMinimized(const QWindow *window);

// Hides the window and keeps where it stands, for orderFront().
void hide(QWindow *window);

// Stops any fade, sets the opacity, brings the window back from the taskbar
// if it was minimised, shows it where it stood when it was hidden (a window
// manager would otherwise place it anew), raises it and asks for the keyboard
// focus.
void orderFront(QWindow *window, qreal opacity = 1.0);

} // namespace WindowPresenter
