// ICU's own full lower-casing in the root locale, as the reference the fast lowering and
// the search are checked against.
#pragma once
#include <gtest/gtest.h>
#include <unicode/ucasemap.h>
#include <unicode/ustring.h>

#include <string>
#include <string_view>

namespace mireldon {

// Through UTF-16 with u_strToLower; the text must be well-formed UTF-8.
inline std::string icu_lower(std::string_view utf8) {
    UErrorCode err = U_ZERO_ERROR;
    std::u16string src(utf8.size() + 1, u'\0');
    int32_t src_len = 0;
    u_strFromUTF8(src.data(), static_cast<int32_t>(src.size()), &src_len, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &err);
    EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
    std::u16string dest(3 * src.size() + 4, u'\0');
    err = U_ZERO_ERROR;
    const int32_t dest_len =
        u_strToLower(dest.data(), static_cast<int32_t>(dest.size()), src.data(), src_len, "", &err);
    EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
    std::string out(4 * static_cast<std::size_t>(dest_len) + 4, '\0');
    int32_t out_len = 0;
    err = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_len, dest.data(), dest_len,
                &err);
    EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
    out.resize(static_cast<std::size_t>(out_len));
    return out;
}

// UTF-8 straight through ucasemap, which copies ill-formed bytes unchanged.
inline std::string icu_lower_utf8(std::string_view utf8) {
    UErrorCode err = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", 0, &err);
    std::string out(3 * utf8.size() + 4, '\0');
    const int32_t n = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()),
                                           utf8.data(), static_cast<int32_t>(utf8.size()), &err);
    ucasemap_close(map);
    EXPECT_TRUE(U_SUCCESS(err)) << u_errorName(err);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace mireldon
