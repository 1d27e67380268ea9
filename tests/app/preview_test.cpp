#include "app/preview.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace mireldon {
namespace {

using test::read_file;

namespace fs = std::filesystem;

std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    return out;
}

// Points the temporary folder at a fresh folder (with `sub` inside it) for one test.
class PreviewTest : public ::testing::Test {
  protected:
    // Can be called again within a test to move the temporary folder; folder() then names the new
    // one.
    void use_temp_folder(const std::string& sub) {
        folder_ = root_.path() / sub;
        fs::create_directories(folder_);
        ::setenv("TMPDIR", folder_.c_str(), 1);
    }
    void SetUp() override {
        // The old value is saved before the first setenv, so TearDown can put it back, or unset
        // the variable if there was none.
        if (const char* old = ::getenv("TMPDIR")) old_tmpdir_ = old;
        use_temp_folder("tmp");
    }
    void TearDown() override {
        if (old_tmpdir_)
            ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    const fs::path& folder() const { return folder_; }

  private:
    test::TempDir root_;
    fs::path folder_;
    std::optional<std::string> old_tmpdir_;
};

// A name is ".tmp", six more characters and ".html": 4 + 6 + 5 = 15 characters.
void expect_preview_name(const fs::path& file) {
    const std::string name = file.filename().string();
    ASSERT_EQ(name.size(), 4u + 6u + 5u) << name;
    EXPECT_TRUE(name.starts_with(".tmp")) << name;
    EXPECT_TRUE(name.ends_with(".html")) << name;
}

TEST_F(PreviewTest, WritesAKeptFileAndOpensItsAddress) {
    const std::string page = "<!DOCTYPE html>\n<p>商品説明 &amp; 送料</p>";
    // nullopt means success, and the written file is kept after the call.
    EXPECT_EQ(preview_in_browser(page), std::nullopt);
    const std::vector<fs::path> files = files_in(folder());
    ASSERT_EQ(files.size(), 1u);
    expect_preview_name(files[0]);
    EXPECT_EQ(read_file(files[0]), page);  // no byte-order mark, nothing added
    ASSERT_EQ(fake::state().opened_urls.size(), 1u);
    EXPECT_EQ(fake::state().opened_urls[0], "file://" + files[0].string());
    EXPECT_TRUE(fake::state().opened_urls[0].starts_with("file:///"));
    EXPECT_FALSE(fake::state().opened_urls[0].starts_with("file:////"));
}

TEST_F(PreviewTest, TwoPreviewsMakeTwoFiles) {
    ASSERT_EQ(preview_in_browser("<p>x</p>"), std::nullopt);
    ASSERT_EQ(preview_in_browser("<p>x</p>"), std::nullopt);
    const std::vector<fs::path> files = files_in(folder());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0], files[1]);
    for (const fs::path& f : files) EXPECT_EQ(read_file(f), "<p>x</p>");
    const auto& urls = fake::state().opened_urls;
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_NE(urls[0], urls[1]);
}

TEST_F(PreviewTest, FolderWithSpacesAndJapaneseGoesIntoTheAddressUnchanged) {
    use_temp_folder("my previews/商品 データ");
    ASSERT_EQ(preview_in_browser("<b>x</b>"), std::nullopt);
    const std::vector<fs::path> files = files_in(folder());
    ASSERT_EQ(files.size(), 1u);
    const auto& urls = fake::state().opened_urls;
    ASSERT_EQ(urls.size(), 1u);
    // Spaces and non-ASCII characters go into the address as they are, not percent-encoded.
    EXPECT_EQ(urls[0], "file://" + folder().string() + "/" + files[0].filename().string());
    EXPECT_NE(urls[0].find("/my previews/商品 データ/.tmp"), std::string::npos) << urls[0];
}

TEST_F(PreviewTest, BackslashesInThePathBecomeSlashes) {
    // On POSIX a backslash is an ordinary character in a file name, so this is one folder named
    // "a\b"; the address must still show "/a/b".
    use_temp_folder("a\\b");
    ASSERT_EQ(preview_in_browser("<b>x</b>"), std::nullopt);
    const auto& urls = fake::state().opened_urls;
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_NE(urls[0].find("/a/b/.tmp"), std::string::npos) << urls[0];
    EXPECT_EQ(urls[0].find('\\'), std::string::npos) << urls[0];
}

// A write function that takes at most three bytes per call and is interrupted every
// other call, as a slow or signalled file system may do.
ssize_t choppy_write(int fd, const void* data, std::size_t size) {
    // The counter is static, so it persists across calls. Every even-numbered call fails with
    // EINTR, which has to be retried. The others write at most 3 bytes, so 1000 bytes need 334
    // successful calls.
    static int calls = 0;
    if (++calls % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, std::min<std::size_t>(size, 3));
}
ssize_t full_disk(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}
// Returns 0 for a nonzero request, so no progress is made; the test below expects this to be
// reported as a failure, like a full disk.
ssize_t accepts_nothing(int, const void*, std::size_t) { return 0; }

TEST_F(PreviewTest, PartialAndInterruptedWritesStillWriteEveryByte) {
    const std::string page(1000, 'x');
    ASSERT_EQ(preview_in_browser(page, choppy_write), std::nullopt);
    const std::vector<fs::path> files = files_in(folder());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(read_file(files[0]), page);
    EXPECT_EQ(fake::state().opened_urls.size(), 1u);
}

TEST_F(PreviewTest, FailedWriteRemovesTheFileAndNamesIt) {
    for (WriteFunction write_fn : {full_disk, accepts_nothing}) {
        const std::optional<std::string> error = preview_in_browser("<p>x</p>", write_fn);
        ASSERT_TRUE(error.has_value());
        // The error names the file by its full path in the folder.
        EXPECT_NE(error->find(folder().string() + "/.tmp"), std::string::npos) << *error;
        EXPECT_NE(error->find(".html"), std::string::npos) << *error;
        EXPECT_TRUE(files_in(folder()).empty());
    }
    // The error text includes the system's message for the errno of the failed write.
    EXPECT_NE(preview_in_browser("<p>x</p>", full_disk)->find(std::strerror(ENOSPC)),
              std::string::npos);
    EXPECT_TRUE(fake::state().opened_urls.empty());
}

TEST_F(PreviewTest, MissingTemporaryFolderIsAnError) {
    ::setenv("TMPDIR", (folder() / "gone").c_str(), 1);
    EXPECT_TRUE(preview_in_browser("<p>x</p>").has_value());
    EXPECT_TRUE(fake::state().opened_urls.empty());
}

TEST_F(PreviewTest, FileStaysWhenTheBrowserFails) {
    // Unlike a failed write, a browser failure leaves the file in place; the error contains the
    // address that was tried.
    fake::state().browser_fails = true;
    const std::optional<std::string> error = preview_in_browser("<p>x</p>");
    ASSERT_TRUE(error.has_value());
    const std::vector<fs::path> files = files_in(folder());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(read_file(files[0]), "<p>x</p>");
    ASSERT_EQ(fake::state().opened_urls.size(), 1u);
    EXPECT_NE(error->find(fake::state().opened_urls[0]), std::string::npos) << *error;
}

}  // namespace
}  // namespace mireldon
