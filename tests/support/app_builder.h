// The tests' one way to an App with a table in it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"

namespace mireldon::test {

using Cells = std::vector<std::vector<std::string>>;

// One row per line of `cells`, each as long as given.
Rows rows_of(const Cells& cells);

// The file a test's table stands for.
struct TableFile {
    std::filesystem::path path = "/data/items.csv";
    FileEncoding encoding = FileEncoding::Utf8;
};

// An App showing `header` and `cells` with every column visible and a fresh history, put in
// as a table read from `file` is; without `file` no file is open and the status line says so.
App app_with_table(Header header, const Cells& cells, std::optional<TableFile> file = std::nullopt);

}  // namespace mireldon::test
