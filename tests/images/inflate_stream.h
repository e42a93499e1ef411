#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// A deflate stream read back by zlib's inflater, which is strict about every code, distance and check value.
struct Inflated {
    std::vector<uint8_t> bytes;
    bool complete = false;  // the stream ended, and nothing followed it
    std::string error;      // why not, when not
};

// window_bits as for inflateInit2: 15 for a zlib stream, -15 for raw deflate.
inline Inflated inflate_stream(const std::vector<uint8_t>& stream, int window_bits) {
    Inflated result;
    z_stream z{};
    if (inflateInit2(&z, window_bits) != Z_OK) {
        result.error = "inflateInit2 failed";
        return result;
    }
    result.bytes.resize(1 << 16);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        if (z.total_out == result.bytes.size()) result.bytes.resize(result.bytes.size() * 2);
        z.next_out = result.bytes.data() + z.total_out;
        z.avail_out = static_cast<uInt>(result.bytes.size() - z.total_out);
        status = inflate(&z, Z_NO_FLUSH);
    }
    result.bytes.resize(z.total_out);
    result.complete = status == Z_STREAM_END && z.avail_in == 0;
    if (!result.complete)
        result.error = z.msg ? z.msg
                             : "status " + std::to_string(status) + ", " + std::to_string(z.avail_in) +
                                   " bytes left over";
    inflateEnd(&z);
    return result;
}
