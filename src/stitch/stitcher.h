#pragma once
// Joins the frames of a scrolling capture into one tall image. Each frame is the same screen rectangle grabbed
// again after a wheel step; the stitcher finds how many rows the content moved by comparing one hash per row,
// appends the rows that scrolled into view, and keeps a fixed band at the top (header) and at the bottom (footer)
// only once. A plain value with no windows, no I/O and no shared state.
//
// Frames are BGRA as the screen grab delivers them: rows top to bottom, width * 4 bytes per row, no gaps. The
// stitcher never looks at the channel order for matching; what goes in comes out, unless the output is asked to
// be opaque RGBA, which is then made while the rows are copied into it.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

enum class StitchPixels : uint8_t {
    AsGrabbed,   // the output holds the frames' bytes unchanged
    OpaqueRgba,  // blue and red swapped and the fourth byte 255, as the image the editor takes
};

// How the output is kept. max_rows is the tallest image the caller will let it grow to: the output's memory is
// reserved for that many rows up front, so growing never moves what is there and never needs a second buffer.
// Reserving only claims address space; pages are used as rows reach them. 0 reserves nothing beyond the first
// frame.
struct StitchOutput {
    uint64_t max_rows = 0;
    StitchPixels pixels = StitchPixels::AsGrabbed;
};

struct Stitcher {
    uint32_t width = 0;
    uint32_t height = 0;  // H: rows per frame
    // Pixels per row that enter the row hash: the rightmost 24 pixels of frames at least 160 wide are left out,
    // where a scroll bar moving with the content would otherwise make every row differ.
    uint32_t hashed_width = 0;
    StitchPixels pixels = StitchPixels::AsGrabbed;
    // The stitched image so far, whole rows in the output's pixel layout: the first frame, then the rows each
    // match appended. Handed out by stitcher_finish as it is.
    std::vector<uint8_t> output;
    uint64_t output_rows = 0;
    std::vector<uint8_t> prev_frame;     // the last accepted frame
    std::vector<uint64_t> prev_hashes;   // its row hashes, H entries
    std::optional<uint32_t> footer;      // fixed footer rows: set at the first match, never changed afterwards
    std::optional<uint32_t> last_shift;  // the shift of the last match
    // Rows between header and footer at the last match: the only rows a wheel step moves. 0 before any match.
    uint32_t scrolling_rows = 0;
    // The column left out of the hash, which is where a window's scroll bar stands when the area reaches it: the
    // first frame's column as grabbed, the header rows of the first match, and, over every match, the column's
    // distinctive rows (which differ from the row above) of the reference and how many of them moved with the
    // content. A scroll bar's arrows and thumb do not, a page running on to the edge does.
    std::vector<uint8_t> first_column;
    uint32_t header = 0;
    uint64_t column_distinctive = 0;
    uint64_t column_moved = 0;
};

enum class StitchKind : uint8_t {
    Unmoved,   // no movement; the frame is dropped
    Stitched,  // shift rows were appended and the frame became the reference
    NoMatch,   // no acceptable overlap; the frame is dropped and the reference stays
};

struct StitchOutcome {
    StitchKind kind = StitchKind::Unmoved;
    uint32_t shift = 0;  // rows the content moved up; only for Stitched
    friend bool operator==(const StitchOutcome&, const StitchOutcome&) = default;
};

// One hash per row over its first hashed_width pixels: FNV-1a's constants, but folding whole 8-byte
// little-endian words in at once and only the last bytes of a row one by one. A row of two zero pixels hashes to
// 0xaf63bd4c8601b7df.
std::vector<uint64_t> row_hashes(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                                 uint32_t bytes_per_pixel, uint32_t hashed_width);

// The output starts as the whole first frame, which holds width * height * 4 bytes; width and height at least 1.
// When the memory for output.max_rows rows cannot be had, the output grows as it goes instead.
Stitcher stitcher_new(std::vector<uint8_t> first_frame, uint32_t width, uint32_t height, StitchOutput output = {});

// Offers the next frame, exactly width * height * 4 bytes. A Stitched frame is kept as the new reference
// (moved, not copied); any other is dropped.
StitchOutcome stitcher_push(Stitcher& stitcher, std::vector<uint8_t> frame);

// The height stitcher_finish will return: output rows plus the fixed footer once it is fixed.
uint64_t stitcher_rows(const Stitcher& stitcher);

// The stitched rows followed by the footer band of the last accepted frame; without any match the first frame
// (as grabbed, or as opaque RGBA). The output buffer itself, not a copy: the peak stays near one image.
// When the column left out of the hash did not move with the content (a scroll bar), the scrolled rows show it
// once as one tall page would: the rows that stayed the same at its top and bottom from the first frame to the
// last (the arrows), and between them each pixel column's most common colour (the bare track).
std::vector<uint8_t> stitcher_finish(Stitcher&& stitcher);

// The next wheel step in wheel units after a match of shift rows at step units, for frames of height rows: the
// units that move 0.62 of a frame at the measured rows per unit, a multiple of 40 from 120 to 1200; one notch
// (120) after a jump of more than three quarters of a frame.
int32_t adapt_wheel_step(uint32_t shift, int32_t step, uint32_t height);
