// Any bytes through the PNG writer's deflate encoder, cut into up to three parts as the writer's strips are, each
// matching into the window before it: zlib's inflater must read the joined stream back to the very same bytes.

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "images/deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    // The first byte picks each part's mode, the next four where the parts end.
    const uint8_t modes = data[0];
    size_t cuts[3] = {(size_t{data[1]} << 8 | data[2]), (size_t{data[3]} << 8 | data[4]), 0};
    data += 5, size -= 5;
    cuts[0] = size ? cuts[0] % (size + 1) : 0;
    cuts[1] = std::max(cuts[0], size ? cuts[1] % (size + 1) : 0);
    cuts[2] = size;

    DeflateScratch scratch;
    std::vector<uint8_t> stream;
    for (size_t k = 0, from = 0; k < 3; from = cuts[k++]) {
        const DeflateMatching matching = modes >> k & 1 ? DeflateMatching::LiteralsOnly : DeflateMatching::Repeats;
        deflate_part(data + from, cuts[k] - from, std::min<size_t>(from, 32768), k == 2, matching, scratch, stream);
    }

    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return 0;
    std::vector<uint8_t> back(size + 1);
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = back.data();
    z.avail_out = static_cast<uInt>(back.size());
    const int status = inflate(&z, Z_FINISH);
    const bool same = status == Z_STREAM_END && z.avail_in == 0 && z.total_out == size &&
                      std::equal(data, data + size, back.begin());
    inflateEnd(&z);
    if (!same) __builtin_trap();
    return 0;
}
