#pragma once
// The recording windows as data: what the frame around the recorded area and the stop panel show, where their
// buttons are, and what a pointer there does. The window procedures feed messages in and paint what comes out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "capture/capture_types.h"
#include "overlay/overlay_layout.h"

enum class VideoPhase : uint32_t {
    Countdown = 0,
    Recording = 1,
    Saving = 2,  // stop requested; the recorder is finishing the file
};

enum class VideoPanelButton : uint8_t { Stop = 0, Discard = 1 };

// What both windows show, shared by them and the recording that drives them.
struct VideoPanelModel {
    std::optional<VideoPanelButton> hovered;
    VideoPhase phase = VideoPhase::Countdown;
    uint32_t seconds_left = 0;  // the number shown during the countdown
    uint64_t elapsed_ms = 0;    // recorded time as last shown
    ScreenRect stop_rect;       // client coordinates, as last laid out
    ScreenRect discard_rect;
    float scale = 1.0f;    // effective DPI / 96 of the monitor below the recorded area
    bool discard = false;  // the user asked to throw the recording away
};

// Countdown with countdown seconds left, or straight to Recording when countdown is 0.
VideoPanelModel make_video_panel_model(uint32_t countdown, float scale);

// size * scale truncated (the sizes of both windows are given for 96 DPI), and rounded halves away from zero.
int32_t video_px(float scale, float size);
int32_t video_px_rounded(float scale, float size);

inline constexpr Rgb VIDEO_RED{229, 57, 53};
inline constexpr Rgb VIDEO_TEAL{0, 150, 155};
// The frame's inside; the window's colour key makes it see-through.
inline constexpr Rgb VIDEO_COLOUR_KEY{255, 0, 255};

// Where the windows go on the screen, for the recorded rectangle.
struct VideoWindowsLayout {
    ScreenRect frame;  // the recorded rectangle grown by the border on every side
    ScreenRect panel;
    int32_t panel_corner = 0;  // of the panel's rounded window region
};

// The panel sits centred below the area on the monitor that holds the area's centre (the virtual screen when
// none does); above it when there is no room below, else inside its bottom edge. On a monitor narrower than the
// panel and its margins the panel starts at the monitor's left edge.
VideoWindowsLayout video_windows_layout(const ScreenRect& rect, float scale, std::span<const MonitorRect> monitors,
                                        const ScreenRect& virtual_screen);

// The frame's client area of width x height: a border in the phase's colour around the colour key, and the
// countdown number in a dark circle while counting down.
struct CountdownBubble {
    ScreenRect rect;  // a square; drawn as a circle
    std::string text;
    OverlayFont font;
};
inline constexpr Rgb BUBBLE_FILL{24, 26, 30};
struct VideoFrameScene {
    int32_t border = 3;
    Rgb colour = VIDEO_RED;
    std::optional<CountdownBubble> bubble;
};
// Without a model (a paint after the recording let go of the windows): a plain red border of 3 pixels.
VideoFrameScene video_frame_scene(const VideoPanelModel* model, int32_t width, int32_t height);

// The panel's client area of width x height, in drawing order.
struct VideoPanelScene {
    SceneBox background;  // the rounded panel with its outline
    SceneBox dot;
    SceneText status;  // drawn with an ellipsis when it does not fit
    // Not drawn while saving; their rectangles are laid out all the same.
    std::optional<SceneButton> stop;
    std::optional<SceneButton> discard;
};
// Also stores the buttons' rectangles in the model, the ones that pointer input is tested against.
VideoPanelScene layout_video_panel(VideoPanelModel& model, int32_t width, int32_t height);

// The panel's line of text in the current UI language.
std::string video_status_text(const VideoPanelModel& model);

// The visible button at a client point; none while saving, when no button is drawn.
std::optional<VideoPanelButton> video_panel_button_at(const VideoPanelModel& model, int32_t x, int32_t y);

// The button now under the pointer (none: on no button, or the pointer left the panel). True when that changed.
bool video_panel_hover(VideoPanelModel& model, std::optional<VideoPanelButton> button);

// A left-button release at a client point: true when it asks for a stop. Discard also sets discard.
bool video_panel_click(VideoPanelModel& model, int32_t x, int32_t y);
