// Where sonivex-render writes: standard output, a device or pipe as it is,
// or a regular file written aside and renamed into place only when whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace sonivex::render {

class OutputFile {
public:
    // "-" is standard output. Errors are one line of text.
    static std::variant<std::unique_ptr<OutputFile>, std::string> open(const std::string& path);

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the file written aside unless commit() succeeded.
    ~OutputFile();

    bool write(const std::uint8_t* bytes, std::size_t count);
    // The reason of the first failed write, or empty.
    const std::string& error() const { return error_; }
    // Closes and, for a regular file, renames it into place. Returns an
    // error text, or empty on success.
    std::string commit();

private:
    OutputFile(int fd, bool ownsFd, std::string finalPath, std::string tempPath);
    void discard();

    int fd_;
    bool ownsFd_;
    std::string finalPath_;
    std::string tempPath_; // empty when writing in place
    std::string error_;
    bool committed_ = false;
};

} // namespace sonivex::render
