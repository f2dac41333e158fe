#pragma once
// Checks shared by the programs' command lines (CLI11 validators), so that the game and the
// room service refuse the same things with the same words.
#include <CLI/CLI.hpp>

#include <charconv>
#include <filesystem>
#include <string>
#include <system_error>

namespace sc::cli {

/// Plain decimal digits only: CLI11's own conversion takes "-1" for 2^64 - 1, "010" as
/// octal and "0x10" as hex, and wraps values past the type.
template <class T>
bool Decimal(const std::string& text, T& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

template <class T>
CLI::Validator DecimalIn(T min, T max) {
    const std::string range = "a whole number in [" + std::to_string(min) + ", " + std::to_string(max) + "]";
    return CLI::Validator(
        [min, max, range](std::string& text) {
            T v{};
            if (!Decimal(text, v) || v < min || v > max) return "'" + text + "' is not " + range;
            return std::string();
        },
        "");
}

/// A regular file (or a link to one) that exists: a folder or a device is refused.
inline CLI::Validator RegularFile() {
    return CLI::Validator(
        [](std::string& path) {
            std::error_code ec;
            const std::filesystem::file_status st = std::filesystem::status(path, ec);
            if (!std::filesystem::exists(st)) return "no such file: '" + path + "'";
            if (!std::filesystem::is_regular_file(st)) return "not a regular file: '" + path + "'";
            return std::string();
        },
        "");
}

/// CLI11's messages may run over several lines; a refusal is one.
inline std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace sc::cli
