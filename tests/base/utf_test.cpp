/*
 * Checks UTF-8 validation and the conversions to and from UTF-16, which treat bad input
 * differently: an unpaired surrogate yields no value, while a bad byte becomes U+FFFD.
 */
#include "base/utf.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf, RefusesMalformedUtf8) {
    EXPECT_TRUE(is_utf8("plain J\xc3\xb6rg \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"));
    // Among these are overlong forms (C0 80 for zero), a surrogate (ED A0 80 is U+D800), U+110000,
    // one past the last code point, and sequences cut short.
    for (const char* bad :
         {"\xff", "\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc3", "\x80", "\xe2\x82"})
        EXPECT_FALSE(is_utf8(bad)) << bad;
}

TEST(Utf, Utf16ToUtf8FailsOnUnpairedSurrogates) {
    EXPECT_EQ(utf8_from_utf16(u"J\u00f6rg \U0001F600"), "J\xc3\xb6rg \xf0\x9f\x98\x80");
    for (const std::u16string& bad : {std::u16string(1, u'\xD800'), std::u16string(1, u'\xDC00'),
                                      std::u16string{u'a', u'\xD83D', u'b'}, std::u16string{u'\xDE00', u'\xD83D'}})
        EXPECT_FALSE(utf8_from_utf16(bad).has_value());
}

TEST(Utf, Utf8ToUtf16) {
    EXPECT_EQ(utf16_from_utf8("J\xc3\xb6rg \xf0\x9f\x98\x80"), u"J\u00f6rg \U0001F600");
    // The literal is split because \xffb would be read as a single hex escape.
    EXPECT_EQ(utf16_from_utf8("a\xff"
                              "b"),
              u"a\uFFFDb");
}
