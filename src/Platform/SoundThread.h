#pragma once

class QThread;

// The one thread on which Orvel opens and plays its sound outputs (cues and
// spoken feedback). Qt Multimedia talks to the sound server synchronously on
// the calling thread: a server that is gone answers at once, but one that is
// busy or hung holds the caller for seconds (half a minute before libpulse
// gives up), so no output is ever touched on the main thread.
//
// Objects moved to the thread belong to whoever moved them there, who
// deletes them with deleteLater(). The thread starts at the first call and
// ends with the application; should it still be stuck in the sound server
// then, it is left to end with the process.
namespace SoundThread {
QThread *thread();
}
