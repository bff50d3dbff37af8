/*
 * Tests whether the X server lets this process read the screen by fetching a single pixel of the
 * root window and checking that data came back.
 */
#include "Platform/ScreenAccess.h"
#include "Platform/x11/XcbConnection.h"

namespace ScreenAccess {

bool canGrabRoot()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    XcbConnection x;
    if (!x.isValid())
        return false;
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), 0, 0, 1, 1, ~0u);
    xcb_generic_error_t *error = nullptr;
    const XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(x.get(), cookie, &error));
    // Freeing a null pointer does nothing, so success and failure share this line.
    std::free(error);
    return image && xcb_get_image_data_length(image.get()) > 0;
}

} // namespace ScreenAccess
