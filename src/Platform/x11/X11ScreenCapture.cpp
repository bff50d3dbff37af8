/*
 * Takes one picture of the whole X11 root window and returns it as a QImage. grabDesktop fetches
 * the raw pixels over its own xcb connection, layoutOf works out from the server's setup data how
 * they are packed, and toImage unpacks them to 32-bit RGB. drawPointer then paints the cursor on
 * top through a second, Xlib connection. A null image comes back when there is no connection, no
 * reply or no readable pixel layout, while a pointer that cannot be fetched is simply left out.
 */
#include "Platform/ScreenCapture.h"
#include "Platform/x11/X11Support.h"
#include "Platform/x11/XcbConnection.h"

#include <QPainter>

#include <bit>
#include <cstring>

// Xlib last: its macros (None, Status, ...) would clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace ScreenCapture {
namespace {

struct PixelLayout {
    int bitsPerPixel = 0;
    int bytesPerLine = 0;
    bool mostSignificantFirst = false;
    quint32 masks[3] = {0, 0, 0}; // red, green, blue
};

std::optional<PixelLayout> layoutOf(const XcbConnection &x, const xcb_get_image_reply_t &image, int width)
{
    PixelLayout layout;
    const xcb_setup_t *setup = xcb_get_setup(x.get());
    layout.mostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;

    int scanlinePad = 0;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == image.depth) {
            layout.bitsPerPixel = it.data->bits_per_pixel;
            scanlinePad = it.data->scanline_pad;
        }
    }
    // A depth missing from the server's list leaves both values at 0 and returns here, before
    // scanlinePad is used as a divisor.
    if (layout.bitsPerPixel != 16 && layout.bitsPerPixel != 24 && layout.bitsPerPixel != 32)
        return std::nullopt;
    const int lineBits = width * layout.bitsPerPixel;
    // Rows are padded up to a multiple of scanlinePad bits: 5 pixels of 24 bits are 120 bits,
    // which a pad of 32 rounds up to 128, so 16 bytes.
    layout.bytesPerLine = (lineBits + scanlinePad - 1) / scanlinePad * scanlinePad / 8;

    for (auto depths = xcb_screen_allowed_depths_iterator(x.screen()); depths.rem > 0; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
             xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t *visual = visuals.data;
            // The masks must come from the very visual the image reports, as visuals of one depth
            // may order their channels differently.
            if (visual->visual_id != image.visual)
                continue;
            if (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR)
                return std::nullopt; // colour-mapped screens are not read
            layout.masks[0] = visual->red_mask;
            layout.masks[1] = visual->green_mask;
            layout.masks[2] = visual->blue_mask;
            return layout;
        }
    }
    return std::nullopt;
}

// One channel of a pixel, stretched to 0..255.
int channel(quint32 pixel, quint32 mask)
{
    // An empty mask has 32 trailing zeros, and neither a shift by 32 nor the division by a maximum
    // of 0 is defined.
    if (mask == 0)
        return 0;
    // Mask 0xf800 shifts down by 11 and has the maximum 31, so a field of 16 becomes 16 * 255 / 31
    // = 131.
    const quint32 value = (pixel & mask) >> std::countr_zero(mask);
    const quint32 maximum = mask >> std::countr_zero(mask);
    return int(value * 255 / maximum);
}

QImage toImage(const uchar *data, int width, int height, const PixelLayout &layout)
{
    QImage image(width, height, QImage::Format_RGB32);
    const bool native = layout.bitsPerPixel == 32 && !layout.mostSignificantFirst && layout.masks[0] == 0xff0000
                        && layout.masks[1] == 0xff00 && layout.masks[2] == 0xff;
    const int bytesPerPixel = layout.bitsPerPixel / 8;
    for (int y = 0; y < height; ++y) {
        const uchar *line = data + qsizetype(y) * layout.bytesPerLine;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (native) {
            for (int x = 0; x < width; ++x) {
                quint32 pixel;
                std::memcpy(&pixel, line + x * 4, 4);
                // The masks do not cover the top byte, which may hold anything, so alpha is set to
                // opaque here.
                out[x] = 0xff000000u | pixel;
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const uchar *bytes = line + x * bytesPerPixel;
            quint32 pixel = 0;
            for (int b = 0; b < bytesPerPixel; ++b) {
                // The bytes 0x34 0x12 of a 16-bit pixel make 0x1234 when the least significant
                // comes first, and 0x3412 otherwise.
                const int shift = layout.mostSignificantFirst ? (bytesPerPixel - 1 - b) * 8 : b * 8;
                pixel |= quint32(bytes[b]) << shift;
            }
            out[x] = qRgb(channel(pixel, layout.masks[0]), channel(pixel, layout.masks[1]),
                          channel(pixel, layout.masks[2]));
        }
    }
    return image;
}

// Draws the pointer where it stands (XFixes knows its picture).
void drawPointer(QImage &desktop)
{
    // Opened through X11Support, so an X error here is logged, never fatal.
    Display *display = X11::openDisplay(nullptr);
    if (!display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    int major = 4;
    int minor = 0;
    // The version must be agreed on before any other XFixes request.
    if (XFixesQueryExtension(display, &eventBase, &errorBase) && XFixesQueryVersion(display, &major, &minor)
        && major >= 1) {
        if (XFixesCursorImage *cursor = XFixesGetCursorImage(display)) {
            QImage picture(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < cursor->height; ++y) {
                auto *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
                // Xlib keeps each 32-bit pixel in an unsigned long, which is 8 bytes on 64-bit
                // Linux, so pixels are narrowed one by one instead of copied as a block.
                for (int x = 0; x < cursor->width; ++x)
                    out[x] = static_cast<QRgb>(cursor->pixels[y * cursor->width + x]);
            }
            QPainter painter(&desktop);
            // The cursor position is that of its hotspot: at 100,50 with the hotspot at 4,3 the
            // picture's corner goes to 96,47.
            painter.drawImage(QPoint(cursor->x - cursor->xhot, cursor->y - cursor->yhot), picture);
            XFree(cursor);
        }
    }
    X11::closeDisplay(display);
}

} // namespace

QImage grabDesktop()
{
    const XcbConnection x;
    if (!x.isValid())
        return {};
    const int width = x.screen()->width_in_pixels;
    const int height = x.screen()->height_in_pixels;
    const auto cookie =
        xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), 0, 0, uint16_t(width), uint16_t(height), ~0u);
    const XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(x.get(), cookie, nullptr));
    if (!reply)
        return {};
    const auto layout = layoutOf(x, *reply, width);
    // toImage does no bounds checks of its own, so a reply shorter than the layout calls for has
    // to be turned down here.
    if (!layout || xcb_get_image_data_length(reply.get()) < layout->bytesPerLine * height)
        return {};

    QImage desktop = toImage(xcb_get_image_data(reply.get()), width, height, *layout);
    drawPointer(desktop);
    return desktop;
}

} // namespace ScreenCapture
