#pragma once

#include <optional>
#include <string>

// What went wrong, as the one line the user reads, and the exit code that
// tells a calling script which kind of trouble it was.
struct Failure {
    int exitCode;
    std::string message;
};

// Empty on success.
using Outcome = std::optional<Failure>;

namespace exit_code {
constexpr int kArguments = 1;
constexpr int kCsv = 2;
// What is to be written cannot be: shares the CSV file's status.
constexpr int kSheetName = 2;
constexpr int kWorkbook = 3;
} // namespace exit_code

inline Failure argumentFailure(std::string message) { return {exit_code::kArguments, std::move(message)}; }
inline Failure csvFailure(std::string message) { return {exit_code::kCsv, std::move(message)}; }
inline Failure sheetNameFailure(std::string message) { return {exit_code::kSheetName, std::move(message)}; }
inline Failure workbookFailure(std::string message) { return {exit_code::kWorkbook, std::move(message)}; }
