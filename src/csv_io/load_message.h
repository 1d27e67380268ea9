// What the load worker hands to the interface thread.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "csv_io/channel.h"
#include "csv_io/encoding.h"
#include "model/row.h"

namespace mireldon {

struct LoadedDocument {
    std::filesystem::path path;
    Header header;
    Rows rows;
    FileEncoding encoding = FileEncoding::Utf8;
    bool utf8_bom = false;  // the file was read as UTF-8 and began with its byte-order mark
};

// Success or the error text shown to the user unchanged.
using LoadResult = std::variant<LoadedDocument, std::string>;

struct LoadMessage {
    enum class Kind : std::uint8_t { Progress, Done };
    Kind kind = Kind::Progress;
    float progress = 0.0f;
    std::unique_ptr<LoadResult> done;  // set for Done

    static LoadMessage make_progress(float f) { return {Kind::Progress, f, nullptr}; }
    static LoadMessage make_done(LoadResult r) {
        return {Kind::Done, 0.0f, std::make_unique<LoadResult>(std::move(r))};
    }
};

using LoadSender = Sender<LoadMessage>;
using LoadReceiver = Receiver<LoadMessage>;

}  // namespace mireldon
