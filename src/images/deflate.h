#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A deflate (RFC 1951) encoder made for filtered screen images: one pass over a hash of four-byte groups that takes
// the match it finds unless the next byte starts a longer one, and dynamic Huffman blocks. It writes one part of a
// longer stream at a time, so that the parts of an image can be compressed on several threads and joined: every
// part but the final one ends on a byte boundary with an empty stored block, as zlib's full flush does.

// The buffers one thread reuses from part to part.
struct DeflateScratch {
    std::vector<int32_t> head;     // the newest position of each hash of four bytes
    std::vector<uint32_t> symbols;  // the block being gathered: literal, or length << 16 | distance
};

enum class DeflateMatching {
    Repeats,       // finds repeated strings: screens, text, drawings
    LiteralsOnly,  // Huffman codes alone: noise, where short matches cost more than they save
};

// Appends the deflate blocks for data[0, size) to out. The window bytes right before data (at most 32 KB; zero for
// the first part) are what the part before ended with: matches may reach back into them, as the decoder holds them.
// final marks the stream's last part. Throws std::bad_alloc when memory runs out.
void deflate_part(const uint8_t* data, size_t size, size_t window, bool final, DeflateMatching matching,
                  DeflateScratch& scratch, std::vector<uint8_t>& out);
