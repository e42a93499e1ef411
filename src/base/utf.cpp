// UTF-8 and UTF-16 for the whole program: the JSON files, the system's wide texts and the paths.
#include "base/utf.h"

namespace {

// Length of the UTF-8 sequence that starts at bytes[at] and holds a scalar value, or 0.
size_t utf8_sequence_length(std::string_view bytes, size_t at) {
    // The cast matters where char is signed: a byte such as 0xE2 would otherwise come out negative
    // and fail the range comparisons below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    // Only the second byte's range depends on the lead byte; the narrowed bounds below shut out
    // whole blocks of values. E0 80 80 fails because 0x80 is below 0xA0.
    unsigned char min_second = 0x80, max_second = 0xBF;
    // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) min_second = 0xA0;  // overlong
        if (lead == 0xED) max_second = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) min_second = 0x90;  // overlong
        if (lead == 0xF4) max_second = 0x8F;  // above U+10FFFF
    } else return 0;
    // Must come before the reads of later bytes. The caller keeps at below bytes.size(), so the
    // subtraction cannot wrap.
    if (bytes.size() - at < length) return 0;
    if (byte(at + 1) < min_second || byte(at + 1) > max_second) return 0;
    for (size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return length;
}

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Does not check c: a surrogate or a value above U+10FFFF would be written as malformed UTF-8, so
// callers pass scalar values. U+20AC takes the third branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf8_from_code_point(char32_t code_point) {
    std::string out;
    append_utf8(out, code_point);
    return out;
}

char32_t first_code_point(std::string_view s) {
    // 0 is also the answer for text that starts with a NUL character; the result alone does not
    // tell the two apart.
    if (s.empty()) return 0;
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return c;
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || s.size() < n) return 0;
    // The shift leaves the lead's payload bits: for E2 82 AC, n is 3, the mask 0x0F and cp starts
    // as 2; the loop makes it 0x82, then 0x20AC.
    char32_t cp = c & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    return cp;
}

bool is_utf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = utf8_sequence_length(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::optional<std::string> utf8_from_utf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        char32_t c = text[at];
        // A low surrogate seen here is unpaired, since a valid pair is consumed whole at its high
        // half.
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (at + 1 == text.size() || text[at + 1] < 0xDC00 || text[at + 1] > 0xDFFF) return std::nullopt;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The increment of at skips the
            // low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++at] - 0xDC00);
        }
        append_utf8(out, c);
    }
    return out;
}

std::u16string utf16_from_utf8(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const size_t length = utf8_sequence_length(utf8, at);
        if (length == 0) {
            // One replacement per rejected byte, then a fresh try at the next: a cut-off E2 82
            // becomes two U+FFFD, and valid text after it survives.
            out += u'\uFFFD';
            ++at;
            continue;
        }
        const auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[at + i])); };
        // A single byte is taken unmasked: 0x7F >> 1 would drop bit 6 and turn 'A' (0x41) into
        // 0x01.
        char32_t c = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give D83D, the lower ten,
            // 0x200, give DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        at += length;
    }
    return out;
}

std::u16string utf16_with_replacement(std::u16string_view text) {
    std::u16string mended(text);
    for (size_t i = 0; i < mended.size(); ++i) {
        // In high, high, low only the first is replaced; the second still finds its partner.
        if (is_high_surrogate(mended[i]) && i + 1 < mended.size() && is_low_surrogate(mended[i + 1])) {
            ++i;
        } else if (is_high_surrogate(mended[i]) || is_low_surrogate(mended[i])) {
            mended[i] = u'\uFFFD';
        }
    }
    return mended;
}

std::string utf8_from_utf16_lossy(std::u16string_view text) {
    // After the replacement no unpaired surrogate is left, so the strict conversion succeeds and
    // the empty fallback is not used.
    return utf8_from_utf16(utf16_with_replacement(text)).value_or(std::string());
}
