// What the unit tests share beyond GoogleTest: a temporary folder of the
// test's own, and comparisons of long text that, failing, print a bounded
// account of the first difference instead of the whole of both sides.
#ifndef BIN2RAM_TEST_SUPPORT_HPP
#define BIN2RAM_TEST_SUPPORT_HPP

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A folder made for one test (mkdtemp), and removed with everything in it
// when the test ends, however it ends. The unit binaries of every build run
// at once, so no test may use a fixed name in the temporary folder.
struct temp_folder {
    std::filesystem::path path;

    temp_folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bin2ram-unit-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern;
    }
    ~temp_folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// `text` around offset `at`, a few bytes each side, with what cannot be
// printed escaped.
inline std::string excerpt(const std::string& text, std::size_t at)
{
    constexpr std::size_t context = 24;
    const std::size_t from = at > context ? at - context : 0;
    const std::size_t to = std::min(text.size(), at + context);
    std::string shown = from > 0 ? "..." : "";
    shown += '"';
    for (std::size_t i = from; i < to; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '"' || c == '\\') {
            shown += '\\';
            shown += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
        } else {
            shown += static_cast<char>(c);
        }
    }
    shown += '"';
    return shown + (to < text.size() ? "..." : "");
}

// Where `got` and `want`, which differ, first part: the offset, the sizes,
// and a few bytes of each there.
inline std::string first_difference(const std::string& got, const std::string& want)
{
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    return "differ at byte " + std::to_string(at) + " (" + std::to_string(got.size()) + " and " +
           std::to_string(want.size()) + " bytes)\n  got:  " + excerpt(got, at) + "\n  want: " + excerpt(want, at);
}

// EXPECT_PRED_FORMAT2(same_text, got, want): equal strings; otherwise where
// they first part.
inline testing::AssertionResult same_text(const char* got_expr, const char* want_expr, const std::string& got,
                                          const std::string& want)
{
    if (got == want)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << got_expr << " and " << want_expr << " " << first_difference(got, want);
}

// EXPECT_PRED_FORMAT2(same_tokens, got, want): equal lists of tokens, which
// may be megabytes long; otherwise the first token that differs, and where.
inline testing::AssertionResult same_tokens(const char* got_expr, const char* want_expr,
                                            const std::vector<std::string>& got,
                                            const std::vector<std::string>& want)
{
    for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
        if (got[i] != want[i])
            return testing::AssertionFailure() << "token " << i << " of " << got_expr << " and of " << want_expr
                                               << " (" << got.size() << " and " << want.size() << " tokens) "
                                               << first_difference(got[i], want[i]);
    }
    if (got.size() == want.size())
        return testing::AssertionSuccess();
    const bool more = got.size() > want.size();
    const std::string& extra = more ? got[want.size()] : want[got.size()];
    return testing::AssertionFailure() << got_expr << " has " << got.size() << " tokens, " << want_expr << " "
                                       << want.size() << "; the first " << (more ? "extra" : "missing")
                                       << " one (" << extra.size() << " bytes): " << excerpt(extra, 0);
}

#endif
