// mekkoro-xcb-floor: the least any program can make the X server do for
// this program's stage: a black window of the design size and ten 230 x 350
// pictures held in the server, one of which is copied 10 pixels further on
// every 60 ms, after black where it was. No toolkit, no clock, no menu:
// the benchmarks set the program and its X server's share against it.

#include <xcb/xcb.h>

#include <poll.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    constexpr int Width = 372, Height = 473, SpriteWidth = 230, SpriteHeight = 350;

    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, Width, Height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, window);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t gcValues[] = {screen->black_pixel, 0};
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);

    // Pictures with some detail, sent in strips.
    std::array<xcb_pixmap_t, 10> pictures{};
    std::vector<std::uint32_t> pixels(SpriteWidth * SpriteHeight);
    constexpr int Strip = 50;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        pictures[k] = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, pictures[k], window, SpriteWidth, SpriteHeight);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint32_t>((i * 7 + k * 991) & 0xffffffu);
        for (int top = 0; top < SpriteHeight; top += Strip)
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pictures[k], gc, SpriteWidth, Strip, 0,
                          static_cast<std::int16_t>(top), 0, screen->root_depth,
                          SpriteWidth * Strip * 4,
                          reinterpret_cast<const std::uint8_t*>(pixels.data() + top * SpriteWidth));
    }
    pixels = {};
    xcb_flush(c);

    int x = -104;
    std::size_t frame = 0;
    for (;;) {
        poll(nullptr, 0, 60);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
        if (xcb_connection_has_error(c)) return 0;
        const int next = x + 10 > Width ? -SpriteWidth : x + 10;
        const xcb_rectangle_t uncovered{static_cast<std::int16_t>(x), 60,
                                        static_cast<std::uint16_t>(next > x ? next - x : SpriteWidth),
                                        SpriteHeight};
        xcb_poly_fill_rectangle(c, window, gc, 1, &uncovered);
        xcb_copy_area(c, pictures[frame], window, gc, 0, 0, static_cast<std::int16_t>(next), 60,
                      SpriteWidth, SpriteHeight);
        xcb_flush(c);
        x = next;
        frame = (frame + 1) % pictures.size();
    }
}
